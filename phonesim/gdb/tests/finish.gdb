break Check
continue
bt
continue
bt
finish
print $pc
stepi
print $pc
delete
continue
