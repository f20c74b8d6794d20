// The phone's 8-bit code pages (1251, and 1250 for Czech texts) and its 16-bit wide texts, converted with iconv.
#pragma once

#include <string>
#include <string_view>

namespace phonesim {

enum class CodePage { cp1251, cp1250 };

// Characters the code page lacks become "?".
std::string to_utf8(std::string_view phone_text, CodePage page = CodePage::cp1251);
std::string from_utf8(std::string_view utf8, CodePage page = CodePage::cp1251);
std::u16string utf8_to_utf16(std::string_view utf8);
std::string utf16_to_utf8(std::u16string_view wide);
std::u16string to_utf16(std::string_view phone_text, CodePage page = CodePage::cp1251);
std::string from_utf16(std::u16string_view wide, CodePage page = CodePage::cp1251);

}  // namespace phonesim
