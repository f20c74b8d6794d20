// The description reader's look at one block: one pass over it finds the keywords that decide what the block is,
// its spaces, backquotes and line breaks, and its "}"; the searches for keys inside the block then start from what
// the pass found. Shared by the parts of the reader only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvel {

// Never defined: a call in a constant expression stops the build.
void keywordAfterASpaceIsALetter();

namespace description {

// Called for nearly every character read: kept inline even where the phone's build optimises for size.
[[gnu::always_inline]] inline unsigned at(const char* p) { return static_cast<unsigned char>(*p); }
// The keys are in lower case, and a description's letters match them in either case.
[[gnu::always_inline]] constexpr unsigned lower(unsigned c) { return c - 'A' < 26u ? c + 0x20 : c; }
[[gnu::always_inline]] constexpr int length(const char* s) {
  int n = 0;
  while (s[n]) ++n;
  return n;
}

// The key (in lower case) stands at p.
[[gnu::always_inline]] inline bool keyAt(const char* p, const char* key) {
  for (; *key; ++p, ++key)
    if (lower(at(p)) != static_cast<unsigned>(*key)) return false;
  return true;
}

// A keyword of the format (in lower case) with its length, measured when compiling.
struct Key {
  const char* text = nullptr;
  int size = 0;

  constexpr Key() = default;
  template <std::size_t N>
  consteval Key(const char (&literal)[N]) : text(literal), size(static_cast<int>(N) - 1) {
    // A keyword that starts with a space is looked for by the letter after it (BlockKeys::afterSpace): a keyword
    // without one there does not compile.
    if (literal[0] == ' ' && !(literal[1] >= 'a' && literal[1] <= 'z')) keywordAfterASpaceIsALetter();
  }
  explicit constexpr operator bool() const { return text != nullptr; }
};

// The first occurrences of the keywords that decide a block, found in one pass over it: a description is mostly
// blocks, and each would otherwise be searched once per keyword. Keys are ordered by first letter.
enum BlockKey {
  KEY_PATCH_EQ, KEY_PATCH_SPACE, KEY_C_EQ, KEY_C_SPACE, KEY_CHOICE, KEY_TEMPLATE, KEY_SUBMENU,
  KEY_ENDTP, KEY_ENDTEMPLATE, KEY_ENDSUBMENU, KEY_ENDSM, KEY_COUNT
};
inline constexpr const char* kBlockKeys[KEY_COUNT] = {
    "patch=", "patch ", "c=", "c ", "choice", "template", "submenu", "endtp", "endtemplate", "endsubmenu", "endsm"};

// The spaces of a block are listed in the same pass: most keywords start with one, and a search for such a
// keyword then looks only where a space stands. A block with more spaces is searched as a whole. The backquotes
// are listed too, so that a label's end is known without a search, and line breaks noted, so that a label is
// cleaned only where it may need it.
constexpr int kListedSpaces = 32;
constexpr int kListedQuotes = 8;

struct BlockKeys {
  unsigned foundKeys = 0;  // bit k: found[k] holds key k's first occurrence
  const char* found[KEY_COUNT];
  const char* firstToken = nullptr;  // after the white space that follows the "{"
  const char* spaces[kListedSpaces];
  std::uint8_t afterSpace[kListedSpaces];  // the character after each with bit 5 set: a letter in lower case
  int spaceCount = 0;
  bool allSpaces = true;
  const char* quotes[kListedQuotes];
  int quoteCount = 0;
  bool allQuotes = true;
  bool lineBreaks = false;
  const char* end = nullptr;  // the block's "}", null when the text ends first

  const char* operator[](BlockKey key) const { return foundKeys >> key & 1 ? found[key] : nullptr; }
};

// The pass over the block whose "{" stands at `block`.
BlockKeys scanBlock(const char* block);

// The position after the key's first occurrence, or null.
inline const char* after(const BlockKeys& keys, BlockKey key) {
  const char* found = keys[key];
  return found ? found + length(kBlockKeys[key]) : nullptr;
}
// An opening keyword found anywhere that is not the tail of an end keyword ("endsubmenu", "endtemplate").
const char* opening(const char* block, const BlockKeys& keys, BlockKey key);
// Where a search inside the block from `from` stops: its "}", or the end of the text.
inline const char* searchEnd(const BlockKeys& keys, const char* from) {
  return keys.end ? keys.end : from + length(from);
}
// strstrInQuote from `from`, the position after the block's "{", looking only at the block's spaces for a keyword
// that starts with one. Returns the position after the keyword.
const char* findInBlock(const BlockKeys& keys, const char* from, Key key);

// The keyword stands as the first token: nothing but white space between the "{" and it. Returns the position
// after the keyword.
[[gnu::always_inline]] inline const char* isThatItem(const BlockKeys& keys, Key key) {
  const char* p = keys.firstToken;
  return lower(at(p)) == at(key.text) && keyAt(p, key.text) ? p + key.size : nullptr;
}

}  // namespace description
}  // namespace tarvel
