// Names for an image's addresses as a person finds them in its sources, from its file's symbols and debug
// information, read at the first question (a fault or a leak asks). The same code and data get the same names on
// both processors, so that the desk's log and the phone's match.
#pragma once

#include <string>
#include <vector>

#include "frame/firmware.h"

namespace phonesim {

struct Image;

// The function whose code holds `address`; the address in the image file ("Hello.elf+0x1A4") where no symbol says.
std::string function_name(Image& image, fw::word address);
// The global object that holds `address`; empty where none does.
std::string object_name(Image& image, fw::word address);
// The call the image's own code made, of the calls that return to `returned_to` (innermost first, as
// Phone::call_sites gives them): the first outside the frame's service wrappers (fw::), compiled in or inlined,
// with its source line and function ("hello.cpp:56 in main"), then its address in the image file in parentheses;
// the address alone where the debug information does not say.
std::string call_place(Image& image, const std::vector<fw::word>& returned_to);

}  // namespace phonesim
