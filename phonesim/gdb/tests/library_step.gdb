set stop-on-solib-events 1
continue
stepi
print $pc
kill
print "still here"
