break Check
continue
# An ARM breakpoint half a word off: no ARM instruction can start there, so its insertion at the next continue is
# refused, and the run goes on once gdb has left.
set arm force-mode arm
break *(((int) Check & ~3) + 2)
continue
