#include "patch_editor/model/conversions.h"
#include "patch_editor/model/description_reading.h"

namespace tarvel::description {

Token tokenAt(const char* p) {
  Token t;
  t.start = gotoMyStrStart(p);
  if (!t.start) return t;
  const char* end = gotoMyStrEnd(p);
  t.size = end > t.start ? static_cast<int>(end - t.start) : 0;
  return t;
}

int cleanLabel(char* dst, Token t, bool keepLineBreaks) {
  int n = 0;
  for (int i = 0; i < t.size && n < kNameSize - 1; ++i) {
    const char c = t.start[i];
    if (c != '`' && (keepLineBreaks || (c != '\n' && c != '\r'))) dst[n++] = c;
  }
  dst[n] = 0;
  return n;
}

// ---- attributes

const char* attribute(const BlockKeys& keys, const char* block, Key key1, Key key2) {
  const char* p = findInBlock(keys, block + 1, key1);
  if (!p && key2) p = findInBlock(keys, block + 1, key2);
  return p;
}

void readInt(const BlockKeys& keys, const char* block, std::int32_t* out, std::int32_t max, std::int32_t min, Key key1,
             Key key2) {
  if (const char* p = attribute(keys, block, key1, key2)) str2num(gotoRealPos(p), out, max, min, 0);
}

void readByte(const BlockKeys& keys, const char* block, std::uint8_t* out, std::int32_t max, std::int32_t min, Key key1,
              Key key2) {
  if (const char* p = attribute(keys, block, key1, key2)) str2num_char(gotoRealPos(p), out, max, min, 0);
}

void readText(char* dst, int capacity, const BlockKeys& keys, const char* block, Key key1, Key key2) {
  if (const char* p = attribute(keys, block, key1, key2)) copyToken(dst, capacity, tokenAt(p));
}

const char* rangeAttribute(const BlockKeys& keys, const char* block) {
  const char* p = attribute(keys, block, " r=", " range=");
  return p ? gotoRealPos(p) : nullptr;
}

const char* rangeMaximum(const char* minimum) {
  const char* dot = strchrInQuote(minimum, '.');
  if (!dot) return nullptr;
  for (const char* p = dot; *p && *p != '}'; ++p)
    if (*p >= '0' && *p <= '9') return p;
  return nullptr;
}

// A length beyond a word's range wraps below 0: read as none given, like a negative one, never as a count the
// settings image would copy.
std::int32_t readMaxLength(const BlockKeys& keys, const char* block, std::int32_t capacity) {
  std::int32_t maxlen = 0;
  readInt(keys, block, &maxlen, 0, 0, "ml=", "maxlen=");
  return maxlen < 0 ? 0 : maxlen > capacity ? capacity : maxlen;
}

// ---- values written as text

// One 16-bit character per byte below 0x80; a byte of 0x80 or more takes the next one with it: a two-byte UTF-8
// sequence gives its character, any other pair the lead byte as the high half.
void readWideValue(std::uint16_t* dst, Token t) {
  int n = 0;
  for (int i = 0; i < t.size && n < kDataCapacity - 1; ++i) {
    const unsigned lead = at(t.start + i);
    if (lead < 0x80 || i + 1 >= t.size) {
      dst[n++] = static_cast<std::uint16_t>(lead);
      continue;
    }
    const unsigned next = at(t.start + ++i);
    const bool utf8 = lead >= 0xC2 && lead <= 0xDF && next >= 0x80 && next <= 0xBF;
    dst[n++] = static_cast<std::uint16_t>(utf8 ? ((lead & 0x1F) << 6) | (next & 0x3F) : (lead << 8) | next);
  }
  dst[n] = 0;
}

namespace {

int hexDigit(unsigned c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

}  // namespace

void readHexValue(std::uint8_t* dst, Token t) {
  for (int i = 0; i + 1 < t.size && i / 2 < kDataCapacity; i += 2) {
    const int high = hexDigit(at(t.start + i));
    const int low = hexDigit(at(t.start + i + 1));
    if (high < 0 || low < 0) return;
    dst[i / 2] = static_cast<std::uint8_t>(16 * high + low);
  }
}

}  // namespace tarvel::description
