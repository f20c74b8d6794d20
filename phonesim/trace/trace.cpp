#include "phonesim/trace/trace.h"

#include <cstdio>
#include <cstring>

#include "phonesim/core/codepages.h"
#include "phonesim/core/hex.h"
#include "phonesim/core/log.h"
#include "phonesim/core/phone.h"
#include "phonesim/core/wide_text.h"
#include "phonesim/trace/service_shapes.h"

namespace phonesim {

namespace {

// Enough of a path or a message to recognise it; a text that goes on is cut with "...".
constexpr std::size_t kTextLimit = 200;

// Numbers from the phone are 32 bits wide on either processor; the desk's wider words carry them sign-extended.
std::int32_t as_i32(fw::word value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); }

}  // namespace

std::string Trace::region(fw::word address) const {
  for (const auto& image : phone_.images.all())
    if (image->contains(address)) return image->name;
  if (!phone_.memory().host(address, 1)) return {};
  if (phone_.heap.contains(address, 1)) return "heap";
  if (phone_.processor().on_stack(address)) return "stack";
  // The firmware's records, its words and routines that it hands out.
  return "firmware";
}

std::string Trace::shown(char how, fw::word value) const {
  const std::string region = value == 0 ? std::string() : this->region(value);
  // A wild address is worth seeing as it is.
  const std::string address = value == 0 ? "0" : region.empty() ? hex(value) : "@" + region;
  switch (how) {
    case 'd': return std::to_string(as_i32(value));
    case 'x': return hex(static_cast<std::uint32_t>(value));
    case 'p': return address;
    case 't': {
      if (value == 0) return address;
      const char* text = phone_.memory().text(value);
      if (!text) return address;
      const std::string_view whole(text);
      return quoted(to_utf8(std::string(whole.substr(0, kTextLimit)))) + (whole.size() > kTextLimit ? "..." : "");
    }
    case 'w': {
      if (value == 0) return address;
      const auto text = wide_text_peek(phone_, value);
      return text ? quoted(utf16_to_utf8(*text)) : address;
    }
    // The call freed the block, which is no memory now; had it not been the heap's, the call would have faulted.
    case 'f': return value == 0 ? address : "@heap";
    default: return value == 0 || !region.empty() ? address : hex(value);
  }
}

std::string Trace::line(unsigned number, const fw::word* args, unsigned count, fw::word result) const {
  const ServiceShape* shape = service_shape(number);
  std::string out = "svc ";
  out += shape ? shape->name : "?";
  out += ' ';
  out += hex(number, 2);
  const char* how = shape ? shape->shape : "";
  unsigned i = 0;
  for (; *how && *how != '='; ++how, ++i) out += ' ' + shown(*how, i < count ? args[i] : 0);
  // A service the table does not know shows every word it was given.
  if (!shape)
    for (; i < count; ++i) out += ' ' + shown('v', args[i]);
  out += " = ";
  out += shown(*how == '=' ? how[1] : 'v', result);
  return out;
}

void Trace::after(unsigned number, const fw::word* args, unsigned count, fw::word result) {
  // Reading a firmware word and entering a firmware address are a load and a jump on the phone, not services;
  // the desk passes them through the door under numbers of their own. The decoder's numbers, above them, are
  // services on both processors and show.
  if (number == fw::kReadFirmwareWord || number == fw::kEnterAddress) return;
  log_.event(line(number, args, count, result));
}

}  // namespace phonesim
