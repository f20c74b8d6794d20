// An application without its entry.
#include "frame/resident.h"

void greet() { fw::show_msg(1, "Hello"); }
