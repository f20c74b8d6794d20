continue
bt
continue
x/i $pc
continue
