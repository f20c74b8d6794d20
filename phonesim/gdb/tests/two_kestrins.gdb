break Check
continue
bt
print mytmr
next
continue
info sharedlibrary
detach
