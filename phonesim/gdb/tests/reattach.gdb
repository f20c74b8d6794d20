break Check
continue
detach
# The port takes the next debugger while the phone runs on: here the same one, connecting again, which reads the
# images placed meanwhile and breaks in Kestrin anew.
eval "target remote 127.0.0.1:%d", $port
sharedlibrary
delete
break Check
continue
bt
kill
