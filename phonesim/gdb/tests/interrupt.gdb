# Ctrl-C as a person presses it: SIGINT to gdb while it waits in `continue`.
shell (sleep 0.1; kill -INT $PPID) &
continue
print $pc
continue
