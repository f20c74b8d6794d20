/*
 * Turns description text and typed input into numbers, bytes and wide texts, and turns them back.
 * Every number reader passes its digits through readMagnitude, which caps a value at a positive
 * maximum; each reader then applies its own sign and minimum rules, and the list readers call them
 * once per comma-separated entry. The scanning helpers walk a zero-terminated text, treating "{"
 * as a block's start and "}" as its end. Every write to a wide text goes through WsWriter, which
 * keeps characters within the capacity and stores the length in slot 0 when it goes out of scope.
 */
#include "patch_editor/model/conversions.h"

#include "frame/services.h"

namespace tarvel {

namespace {

unsigned at(const char* p) { return static_cast<unsigned char>(*p); }
// Only "a".."z" are folded, so every comparison built on this ignores case for ASCII letters
// alone.
unsigned fold(unsigned c) { return c >= 'a' && c <= 'z' ? c - 0x20 : c; }
bool isControlStop(unsigned c) { return c >= 1 && c <= 9; }
bool isHexDigit(unsigned c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A digit's value, letters counting on from 10 up to "z"; 0 for anything else. Inline in the number readers, which
// take every position and value of a description through it.
[[gnu::always_inline]] inline int digitValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return 0;
}

// Reads digits at p (advancing it) with the "0x" prefix already decided; the value stops at a positive maximum.
// Every position and value of a description comes through here: one loop for each base.
std::int32_t readMagnitude(const char*& p, bool hex, std::int32_t max) {
  // A maximum of 0 or below sets no limit: the digits then run on, and the value wraps in 32 bits.
  const bool limited = max >= 1;
  const char* q = p;
  std::uint32_t value = 0;
  if (hex) {
    // The unsigned subtraction wraps anything below "0" to a large number, so the loop takes every
    // character from "0" up to "z" and adds its digitValue for each.
    for (unsigned c; (c = at(q)) - 0x30 <= 0x7A - 0x30;) {
      value = value * 16 + static_cast<std::uint32_t>(digitValue(static_cast<int>(c)));
      ++q;
      if (limited && static_cast<std::int32_t>(value) > max) break;
    }
  } else {
    for (unsigned digit; (digit = at(q) - '0') <= 9;) {
      value = value * 10 + digit;
      ++q;
      // The loop stops right after the digit that first pushes the value past max, and the result
      // is max. With max 255, "2560" reads 2, 25 and 256, leaves p on the last "0" and gives 255.
      if (limited && static_cast<std::int32_t>(value) > max) break;
    }
  }
  p = q;
  return limited && static_cast<std::int32_t>(value) > max ? max : static_cast<std::int32_t>(value);
}

[[gnu::always_inline]] inline bool skipHexPrefix(const char*& p) {
  if (p[0] == '0' && p[1] == 'x') {
    p += 2;
    return true;
  }
  return false;
}

// Negates through unsigned arithmetic, so the smallest int32 avoids the overflow that -v would
// have.
std::int32_t negate(std::int32_t v) { return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(v)); }

// Appends to a wide text without ever passing its capacity.
class WsWriter {
 public:
  explicit WsWriter(fw::WideText* ws) : ws_(ws) {}
  // The length goes into body[0] only here, after every put, so one writer must finish before the
  // text's length is read.
  ~WsWriter() { ws_->body[0] = static_cast<std::uint16_t>(length_); }
  void put(std::uint16_t c) {
    // Characters past the capacity are dropped silently, and the count stays at the capacity.
    if (length_ < ws_->capacity) ws_->body[1 + length_++] = c;
  }
  void decimal(std::int64_t v) {
    if (v < 0) {
      put('-');
      v = -v;
    }
    // Digits are collected lowest first and written in reverse; 20 places cover any 64-bit
    // magnitude.
    char digits[20];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v);
    while (n) put(static_cast<std::uint16_t>(digits[--n]));
  }

 private:
  fw::WideText* ws_;
  int length_ = 0;
};

// Expects a hex digit: ws2hex checks with isHexDigit first, and uniFormatString2ws only accepts
// texts that isUniFormat has passed.
int hexValue(unsigned c) { return c <= '9' ? static_cast<int>(c - '0') : static_cast<int>(fold(c) - 'A' + 10); }

}  // namespace

int chr2num(int c) { return digitValue(c); }

// Number of decimal digits: 0 and 9 give 1, 12345 gives 5.
int getnumwidth(std::uint32_t n) {
  int width = 1;
  while (n >= 10) {
    n /= 10;
    ++width;
  }
  return width;
}

int strncmpNoCase(const char* a, const char* b, int n) {
  for (;; ++a, ++b) {
    const unsigned ca = at(a);
    const int d = static_cast<int>(fold(ca)) - static_cast<int>(fold(at(b)));
    if (d) return d;
    // With n = 0 the decrement makes it -1, which never reaches 0, so only a difference or the end
    // of a stops the loop.
    if (--n == 0 || ca == 0) return 0;
  }
}

// Labels and names are most of what a catalogue copies: four characters a round.
void copyChars(char* dst, const char* src, int n) {
  const char* end = src + n;
  for (; end - src >= 4; src += 4, dst += 4) {
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
    dst[3] = src[3];
  }
  while (src != end) *dst++ = *src++;
  *dst = 0;
}

// dst must hold n + 1 characters. The zero at dst[n] is written whatever fw::strncpy left there.
void strnCopyWithEnd(char* dst, const char* src, int n) {
  if (n <= 0) {
    dst[0] = 0;
    return;
  }
  fw::strncpy(dst, src, static_cast<std::size_t>(n));
  dst[n] = 0;
}

// Removes every occurrence of c in place: "a b c" with " " becomes "abc".
void cleanStrByChr(char* text, char c) {
  char* out = text;
  for (const char* in = text; *in; ++in)
    if (*in != c) *out++ = *in;
  *out = 0;
}

const char* gotoRealPos(const char* p) {
  while (at(p) >= 1 && at(p) <= 32) ++p;
  return p;
}

const char* gotoQuoteStart(const char* p) {
  while (*p && *p != '{') ++p;
  return *p ? p : nullptr;
}

const char* strchrInQuote(const char* p, char c) {
  for (; *p && *p != '}'; ++p)
    if (*p == c) return p;
  return nullptr;
}

const char* strstrInQuote(const char* p, const char* end, const char* key) {
  int length = 0;
  while (key[length]) ++length;
  // An empty key matches at once, at p.
  if (length == 0) return p;
  // With the end given, a character costs two comparisons with the key's first letter and one with the end.
  const unsigned first = fold(at(key));
  const unsigned other = first >= 'A' && first <= 'Z' ? first + 0x20 : first;
  for (; p < end; ++p) {
    const unsigned c = at(p);
    // A one-letter key skips the call: strncmpNoCase with n = 0 would compare up to the end of the
    // text instead of comparing nothing. A match returns the position just after the key.
    if ((c == first || c == other) && (length == 1 || strncmpNoCase(p + 1, key + 1, length - 1) == 0))
      return p + length;
  }
  return nullptr;
}

const char* gotoNextNameQuote(const char* p) {
  const char* q = p;
  while (*q && *q != '`') ++q;
  // Without a closing backquote this returns p itself, so callers test the character at the
  // result, as choiceLabel does.
  return *q ? q : p;
}

const char* gotoStringEndByChr(const char* p, char stop) {
  for (const char* q = p; *q; ++q) {
    const unsigned c = at(q);
    if (c == static_cast<unsigned char>(stop) || c == '}' || isControlStop(c)) return q;
  }
  // When the text ends before any stop, this returns p, the start, and not the end.
  return p;
}

const char* gotoMyStrStart(const char* p) {
  p = gotoRealPos(p);
  if (!*p || *p == '}') return nullptr;
  // For a quoted string this returns the position after the opening backquote.
  return *p == '`' ? p + 1 : p;
}

const char* gotoMyStrEnd(const char* p) {
  if (*p == '`') return gotoNextNameQuote(p + 1);
  // An unquoted string ends at a space, "}" or control character 1..9: in "  abc def" the result
  // is the space before "def".
  return gotoStringEndByChr(gotoRealPos(p), ' ');
}

const char* str2num(const char* p, std::int32_t* out, std::int32_t max, std::int32_t min, int hexDefault) {
  const bool negative = *p == '-';
  if (negative) ++p;
  bool hex = skipHexPrefix(p);
  // A first character "A" or "a" also selects hex, so "a0" reads as 160.
  if (!hex) hex = *p == 'A' || *p == 'a' || hexDefault != 0;
  const std::int32_t result = readMagnitude(p, hex, max);
  const std::int32_t limit = negate(min);
  // A negative value beyond the minimum gives min: with min -100, "-150" reads 150 > 100 and
  // stores -100. With min 0, any negative value other than "-0" stores 0.
  if (negative && result > limit)
    *out = min;
  else
    *out = negative ? negate(result) : result;
  return p;
}

void str2num_short(const char* p, std::uint16_t* out, std::int32_t max, std::int32_t min, int hexDefault) {
  // Has no sign handling, and hex only comes from "0x" or hexDefault; a value below min is raised
  // to it, so "5" with min 10 stores 10.
  const bool hex = skipHexPrefix(p) || hexDefault != 0;
  std::int32_t result = readMagnitude(p, hex, max);
  if (result >= 0 && result < min) result = min;
  *out = static_cast<std::uint16_t>(result);
}

void str2num_char(const char* p, std::uint8_t* out, std::int32_t max, std::int32_t min, int hexDefault) {
  const bool negative = *p == '-';
  if (negative) ++p;
  const bool hex = skipHexPrefix(p) || hexDefault != 0;
  const std::int32_t result = readMagnitude(p, hex, max);
  std::int32_t stored;
  if (min >= 0x81) {
    // A minimum of 0x81 or more is a byte standing for the negative bound min - 256.
    const std::int32_t limit = 256 - min;
    // With min 0xF6 the limit is 10: "-12" stores 0xF6, "-3" stores 0xFD and "7" stores 7.
    stored = negative && result > limit ? min : (negative ? negate(result) : result);
  } else {
    // Otherwise any negative entry, and any value below min, gives min: with min 0, "-5" stores 0.
    stored = negative || result < min ? min : result;
  }
  *out = static_cast<std::uint8_t>(stored);
}

namespace {

// The list readers stop where there is no number to read: a "}" or the end must not be stepped over, or the
// search for the next comma would run on into the next block.
template <typename Read>
void readList(const char* p, int count, Read read) {
  for (int i = 0; i < count; ++i) {
    p = gotoRealPos(p);
    if (!*p || *p == '}') return;
    read(i, p);
    // The comma is searched from the character after the entry's first one, and only up to the
    // block's "}". Entries that are never reached leave dst untouched.
    const char* comma = strchrInQuote(p + 1, ',');
    if (!comma) return;
    p = comma + 1;
  }
}

}  // namespace

void str2bytes(std::uint8_t* dst, const char* p, int count) {
  // Each byte is capped at 127, and a negative entry stores 0.
  readList(p, count, [dst](int i, const char* at) { str2num_char(at, &dst[i], 127, 0, 0); });
}

void str2ints(std::int32_t* dst, const char* p, int count) {
  readList(p, count, [dst](int i, const char* at) { str2num(at, &dst[i], 0, 0, 0); });
}

void uni2ws(fw::WideText* ws, const std::uint16_t* chars, int max) {
  WsWriter out(ws);
  // A max of 0 copies up to the zero; otherwise at most max characters are copied.
  for (int i = 0; chars[i] && (max == 0 || i < max); ++i) out.put(chars[i]);
}

void ws2uni(const fw::WideText* ws, std::uint16_t* dst, int max) {
  // The stored length is capped at the capacity and then at max. Only a positive max fills the
  // rest of dst with zeros, so max = 0 copies the length and writes no zero.
  int length = ws->body[0] < ws->capacity ? ws->body[0] : ws->capacity;
  if (max > 0 && length > max) length = max;
  for (int i = 0; i < length; ++i) dst[i] = ws->body[1 + i];
  for (int i = length; i < max; ++i) dst[i] = 0;
}

void hex2ws(fw::WideText* ws, const std::uint8_t* bytes, int n) {
  static const char kDigits[] = "0123456789ABCDEF";
  WsWriter out(ws);
  for (int i = 0; i < n; ++i) {
    // Two uppercase digits per byte, high half first: 0x3C becomes "3C".
    out.put(static_cast<std::uint16_t>(kDigits[bytes[i] >> 4]));
    out.put(static_cast<std::uint16_t>(kDigits[bytes[i] & 15]));
  }
}

void ws2hex(const fw::WideText* ws, std::uint8_t* dst, int n) {
  // The 8-bit form of a wide text the user typed: the input screens hold at most 511 characters.
  constexpr std::size_t kTextBuffer = 512;
  char text[kTextBuffer];
  text[0] = 0;
  fw::ws_2str(ws, text, kTextBuffer - 1);
  // The last byte is set to zero, so the scan below always meets a terminator inside the buffer.
  text[kTextBuffer - 1] = 0;
  // n counts hex digits, so n / 2 bytes are filled: n = 5 fills 2.
  const int half = n > 0 ? n / 2 : 0;
  const char* q = text;
  int i = 0;
  while (i < half) {
    const unsigned c = at(q);
    if (!c || !isHexDigit(c)) break;
    const unsigned d = at(q + 1);
    if (isHexDigit(d)) {
      dst[i] = static_cast<std::uint8_t>(16 * hexValue(c) + hexValue(d));
      q += 2;
    } else {
      // A lone digit followed by a non-hex character makes a byte of its own and skips that
      // character: "A,3F" gives 0x0A and 0x3F.
      dst[i] = static_cast<std::uint8_t>(hexValue(c));
      q += d ? 2 : 1;
    }
    ++i;
  }
  // Bytes left after the first non-hex pair start are zeroed.
  for (; i < half; ++i) dst[i] = 0;
}

void bytes_2ws(fw::WideText* ws, const std::uint8_t* bytes, int n) {
  // With no numbers the wide text is left untouched, its length included, because no writer is
  // made.
  if (n < 1) return;
  WsWriter out(ws);
  for (int i = 0; i < n; ++i) {
    if (i) out.put(',');
    // Decimal entries joined by commas with no spaces: {1, 20} becomes "1,20".
    out.decimal(bytes[i]);
  }
}

void ints_2ws(fw::WideText* ws, const std::int32_t* numbers, int n) {
  if (n < 1) return;
  WsWriter out(ws);
  for (int i = 0; i < n; ++i) {
    if (i) out.put(',');
    out.decimal(numbers[i]);
  }
}

int isUniFormat(const char* text) {
  int length = 0;
  for (; text[length]; ++length) {
    const unsigned c = at(text + length);
    // Only digits and uppercase "A".."F" count. The empty text gives 0, the same as a rejected
    // one.
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return 0;
  }
  return length % 4 == 0 ? length : 0;
}

void uniFormatString2ws(fw::WideText* ws, const char* text) {
  const int characters = isUniFormat(text) / 4;
  if (characters == 0) {
    // Texts that are not in this hex form are copied through fw::wsprintf as they stand.
    fw::wsprintf(ws, "%t", text);
    return;
  }
  WsWriter out(ws);
  for (int j = 0; j < characters; ++j) {
    const char* d = text + 4 * j;
    // Each group of four digits is one character, low byte first: "4100" gives 0x0041.
    const int low = 16 * hexValue(at(d)) + hexValue(at(d + 1));
    const int high = 16 * hexValue(at(d + 2)) + hexValue(at(d + 3));
    out.put(static_cast<std::uint16_t>(low + 256 * high));
  }
}

}  // namespace tarvel
