// A plain main: it builds as a program's, but the image would not export it.
#include "frame/resident.h"

int main(int, char**) {
  fw::show_msg(1, "Hello");
  return 0;
}
