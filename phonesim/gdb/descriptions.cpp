/*
 * Builds the two XML documents the debugger reads. One describes an ARM core with 32-bit registers
 * r0 to r12, sp, lr, pc and cpsr. The other lists each placed image by its escaped file name, with
 * the hex address of each of its segments.
 */
#include "phonesim/gdb/descriptions.h"

#include <cstdio>

namespace phonesim::gdb {

namespace {

// File names end up inside a double-quoted attribute, so the markup characters and both kinds of
// quote are replaced by entities.
std::string xml_escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

std::string target_description() {
  std::string registers;
  // Thirteen general registers, r0 to r12, come before sp, lr, pc and cpsr.
  for (int i = 0; i <= 12; ++i) registers += "<reg name=\"r" + std::to_string(i) + "\" bitsize=\"32\"/>";
  registers +=
      "<reg name=\"sp\" bitsize=\"32\" type=\"data_ptr\"/>"
      "<reg name=\"lr\" bitsize=\"32\"/>"
      "<reg name=\"pc\" bitsize=\"32\" type=\"code_ptr\"/>"
      "<reg name=\"cpsr\" bitsize=\"32\"/>";
  // The debugger knows the ARM core by this feature name and numbers the registers in the order given.
  return "<?xml version=\"1.0\"?><!DOCTYPE target SYSTEM \"gdb-target.dtd\">"
         "<target version=\"1.0\"><architecture>arm</architecture><osabi>none</osabi>"
         "<feature name=\"org.gnu.gdb.arm.core\">" +
         registers + "</feature></target>";
}

std::string library_list(const std::vector<PlacedImage>& images) {
  std::string out = "<library-list>";
  for (const PlacedImage& image : images) {
    out += "<library name=\"" + xml_escaped(image.file) + "\">";
    for (std::uint32_t address : image.segments) {
      char text[48];
      // The 48-byte buffer holds the fixed text plus at most 8 hex digits; 0x10000 gives `<segment
      // address="0x10000"/>`.
      std::snprintf(text, sizeof text, "<segment address=\"0x%x\"/>", static_cast<unsigned>(address));
      out += text;
    }
    out += "</library>";
  }
  return out + "</library-list>";
}

}  // namespace phonesim::gdb
