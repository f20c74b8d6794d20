// Text and number conversions of the patch editor: the number readers, the scanning helpers the description reader
// is built on, and the conversions between 8-bit texts, byte and number arrays and wide texts. Their exact rules
// are part of the description format and of what the user may type.
#pragma once

#include <cstdint>

#include "frame/firmware.h"

namespace tarvel {

int chr2num(int c);
int getnumwidth(std::uint32_t n);
// Compares at most n characters with "a".."z" folded; n = 0 compares up to the end of a.
int strncmpNoCase(const char* a, const char* b, int n);
void strnCopyWithEnd(char* dst, const char* src, int n);
// Copies n characters and a zero after them.
void copyChars(char* dst, const char* src, int n);
void cleanStrByChr(char* text, char c);

// Scanning helpers. "none" is null; searches inside a block stop at its "}" or at the end of the text.
const char* gotoRealPos(const char* p);
const char* gotoQuoteStart(const char* p);
const char* strchrInQuote(const char* p, char c);
// The first occurrence of key, letters in either case, that starts before `end` (the block's "}" or the text's end,
// which a reader knows once it has found the block).
const char* strstrInQuote(const char* p, const char* end, const char* key);
const char* gotoNextNameQuote(const char* p);
const char* gotoStringEndByChr(const char* p, char stop);
const char* gotoMyStrStart(const char* p);
const char* gotoMyStrEnd(const char* p);

// Number readers: maximum 0 or below sets no limit; see each reader for its minimum rule.
// str2num gives the position after the digits it read.
const char* str2num(const char* p, std::int32_t* out, std::int32_t max, std::int32_t min, int hexDefault);
void str2num_short(const char* p, std::uint16_t* out, std::int32_t max, std::int32_t min, int hexDefault);
void str2num_char(const char* p, std::uint8_t* out, std::int32_t max, std::int32_t min, int hexDefault);
void str2bytes(std::uint8_t* dst, const char* p, int count);
void str2ints(std::int32_t* dst, const char* p, int count);

// Wide texts: never written beyond their capacity.
void uni2ws(fw::WideText* ws, const std::uint16_t* chars, int max);
void ws2uni(const fw::WideText* ws, std::uint16_t* dst, int max);
void hex2ws(fw::WideText* ws, const std::uint8_t* bytes, int n);
void ws2hex(const fw::WideText* ws, std::uint8_t* dst, int n);
void bytes_2ws(fw::WideText* ws, const std::uint8_t* bytes, int n);
void ints_2ws(fw::WideText* ws, const std::int32_t* numbers, int n);
int isUniFormat(const char* text);
void uniFormatString2ws(fw::WideText* ws, const char* text);

}  // namespace tarvel
