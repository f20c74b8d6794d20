#include "patch_editor/model/description_reader.h"

#include "frame/services.h"
#include "patch_editor/model/conversions.h"
#include "patch_editor/model/paths.h"
#include "patch_editor/model/stored_settings.h"

namespace tarvel {

char* cfg_buf = nullptr;

// Never defined: a call in a constant expression stops the build.
void keywordAfterASpaceIsALetter();

namespace {

// Submenus nest without limit in the format, but every walk of the tree descends once per level and the phone's
// stack is small: deeper submenus are read into the deepest level kept.
constexpr int kMaxLevelDepth = 32;
// Choices of one list or option: values are bytes, so more than 256 entries can only repeat values.
constexpr int kMaxChoices = 256;
// Items and choices one read may create. Templates used by templates multiply; a hostile description must not
// be able to exhaust the phone's memory.
constexpr long kItemBudget = 1L << 18;

// Called for nearly every character read: kept inline even where the phone's build optimises for size.
[[gnu::always_inline]] inline unsigned at(const char* p) { return static_cast<unsigned char>(*p); }
// The keys are in lower case, and a description's letters match them in either case.
[[gnu::always_inline]] constexpr unsigned lower(unsigned c) { return c - 'A' < 26u ? c + 0x20 : c; }
[[gnu::always_inline]] constexpr int length(const char* s) {
  int n = 0;
  while (s[n]) ++n;
  return n;
}

// A token as [start, end); empty when there is none.
struct Token {
  const char* start = nullptr;
  int size = 0;
};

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

Token tokenAt(const char* p) {
  Token t;
  t.start = gotoMyStrStart(p);
  if (!t.start) return t;
  const char* end = gotoMyStrEnd(p);
  t.size = end > t.start ? static_cast<int>(end - t.start) : 0;
  return t;
}

// Copies a token into a record field of `capacity` bytes (always zero-terminated).
void copyToken(char* dst, int capacity, Token t) {
  copyChars(dst, t.start, t.size < capacity - 1 ? t.size : capacity - 1);
}

// Item labels are kept without backquotes and line breaks, choice labels without backquotes only.
int cleanLabel(char* dst, Token t, bool keepLineBreaks = false) {
  int n = 0;
  for (int i = 0; i < t.size && n < kNameSize - 1; ++i) {
    const char c = t.start[i];
    if (c != '`' && (keepLineBreaks || (c != '\n' && c != '\r'))) dst[n++] = c;
  }
  dst[n] = 0;
  return n;
}

std::int32_t addPositions(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// A submenu or template being read.
struct OpenLevel {
  ItemLevel* level;
  bool isTemplate;
  PatchItem* tail;
};

struct Reader {
  PatchConfig* patch = nullptr;
  bool single = false;  // reading one patch for a reload: the next header ends it
  OpenLevel open[kMaxLevelDepth];
  int depth = 0;
  int ignoredDepth = 0;  // submenus opened beyond kMaxLevelDepth, whose end blocks are still to come
  long budget = kItemBudget;
  PatchItem* rootTail = nullptr;
  // Memory ran out: the reading stops, and what it built is thrown away rather than shown as the whole.
  bool noMemory = false;

  [[gnu::always_inline]] ItemLevel* level() { return depth ? open[depth - 1].level : &patch->root; }
  [[gnu::always_inline]] PatchItem** tail() { return depth ? &open[depth - 1].tail : &rootTail; }
  // Counts one more item or choice against the budget; false when it is spent.
  [[gnu::always_inline]] bool take() {
    if (budget <= 0 || noMemory) return false;
    --budget;
    return true;
  }
  // Passes a fresh record through, noting when there was none.
  template <typename T>
  T* got(T* record) {
    if (!record) noMemory = true;
    return record;
  }
};

// ---- block keywords

// The first occurrences of the keywords that decide a block, found in one pass over it: a description is mostly
// blocks, and each would otherwise be searched once per keyword. Keys are ordered by first letter.
enum BlockKey {
  KEY_PATCH_EQ, KEY_PATCH_SPACE, KEY_C_EQ, KEY_C_SPACE, KEY_CHOICE, KEY_TEMPLATE, KEY_SUBMENU,
  KEY_ENDTP, KEY_ENDTEMPLATE, KEY_ENDSUBMENU, KEY_ENDSM, KEY_COUNT
};
constexpr const char* kBlockKeys[KEY_COUNT] = {"patch=", "patch ",  "c=",          "c ",         "choice", "template",
                                               "submenu", "endtp",  "endtemplate", "endsubmenu", "endsm"};
constexpr const char kKeyInitials[] = "pctse";  // the first letters of the keys, in their order
constexpr int kInitialCount = sizeof kKeyInitials - 1;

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

// What the scan of a block makes of each character, so that one look-up passes over most of them: the first
// letter of keys (bit i: kKeyInitials[i]), a space, a backquote or line break, or the block's end; and as the
// second and third character, the letters whose keys it may continue. Only where all three agree is a key compared
// whole.
constexpr std::uint8_t kScanSpace = 1u << kInitialCount;
constexpr std::uint8_t kScanMark = kScanSpace << 1;
constexpr std::uint8_t kScanEnd = kScanMark << 1;

struct KeyRange {
  std::uint8_t first = 0;
  std::uint8_t end = 0;
};

struct ScanTables {
  std::uint8_t first[256] = {};
  std::uint8_t second[256] = {};
  std::uint8_t third[256] = {};
  KeyRange keysOf[kScanSpace];  // by an initial's bit: its keys, kBlockKeys[first] up to kBlockKeys[end]
};

constexpr void markEitherCase(std::uint8_t* table, char c, std::uint8_t bit) {
  table[static_cast<unsigned char>(c)] |= bit;
  if (c >= 'a' && c <= 'z') table[static_cast<unsigned char>(c - 0x20)] |= bit;
}

constexpr ScanTables scanTables() {
  ScanTables t;
  for (int k = 0; k < KEY_COUNT; ++k) {
    int initial = 0;
    while (kKeyInitials[initial] != kBlockKeys[k][0]) ++initial;
    const auto bit = static_cast<std::uint8_t>(1u << initial);
    markEitherCase(t.first, kBlockKeys[k][0], bit);
    markEitherCase(t.second, kBlockKeys[k][1], bit);
    // A key of two characters goes on whatever follows.
    for (int c = 0; c < 256 && !kBlockKeys[k][2]; ++c) t.third[c] |= bit;
    if (kBlockKeys[k][2]) markEitherCase(t.third, kBlockKeys[k][2], bit);
    KeyRange& range = t.keysOf[bit];
    if (range.first == range.end) range.first = static_cast<std::uint8_t>(k);
    range.end = static_cast<std::uint8_t>(k + 1);
  }
  t.first[static_cast<unsigned char>(' ')] = kScanSpace;
  t.first[static_cast<unsigned char>('`')] = kScanMark;
  t.first[static_cast<unsigned char>('\n')] = t.first[static_cast<unsigned char>('\r')] = kScanMark;
  t.first[0] = t.first[static_cast<unsigned char>('}')] = kScanEnd;
  return t;
}
constexpr ScanTables kScan = scanTables();

constexpr int keyLength(BlockKey key) { return length(kBlockKeys[key]); }

// The key (in lower case) stands at p.
[[gnu::always_inline]] inline bool keyAt(const char* p, const char* key) {
  for (; *key; ++p, ++key)
    if (lower(at(p)) != static_cast<unsigned>(*key)) return false;
  return true;
}

// The keys of one first letter (its bit c) that start at p, whose second character is `next`. Out of the scan's
// loop, which then keeps what it needs in registers.
[[gnu::noinline]] void noteKeysAt(BlockKeys& keys, const char* p, unsigned c, unsigned next) {
  const KeyRange range = kScan.keysOf[c];
  for (int k = range.first; k < range.end; ++k) {
    const char* key = kBlockKeys[k];
    if (keys.foundKeys >> k & 1 || lower(next) != static_cast<unsigned>(key[1]) || !keyAt(p + 2, key + 2)) continue;
    keys.found[k] = p;
    keys.foundKeys |= 1u << k;
  }
}

BlockKeys scanBlock(const char* block) {
  BlockKeys keys;
  keys.firstToken = gotoRealPos(block + 1);
  const std::uint8_t* first = kScan.first;
  // Held in a register through the scan: the compiler would otherwise take the table's address afresh for each
  // character, which costs the phone more than the look-up itself.
  asm("" : "+r"(first));
  for (const char* p = block + 1;; ++p) {
    unsigned c;
    // Two characters a round: most are nothing to the scan.
    while (!(c = first[at(p)])) {
      if ((c = first[at(p + 1)])) {
        ++p;
        break;
      }
      p += 2;
    }
    if (c < kScanSpace) {
      const unsigned next = at(p + 1);
      if ((c & kScan.second[next]) && (c & kScan.third[at(p + 2)])) noteKeysAt(keys, p, c, next);
    } else if (c == kScanSpace) {
      if (keys.spaceCount < kListedSpaces) {
        keys.afterSpace[keys.spaceCount] = static_cast<std::uint8_t>(at(p + 1) | 0x20);
        keys.spaces[keys.spaceCount++] = p;
      } else {
        keys.allSpaces = false;
      }
    } else if (c == kScanMark) {
      if (*p != '`')
        keys.lineBreaks = true;
      else if (keys.quoteCount < kListedQuotes)
        keys.quotes[keys.quoteCount++] = p;
      else
        keys.allQuotes = false;
    } else {
      if (*p) keys.end = p;
      break;
    }
  }
  return keys;
}

const char* after(const BlockKeys& keys, BlockKey key) {
  const char* found = keys[key];
  return found ? found + keyLength(key) : nullptr;
}

// An opening keyword found anywhere that is not the tail of an end keyword ("endsubmenu", "endtemplate").
const char* opening(const char* block, const BlockKeys& keys, BlockKey key) {
  const char* found = keys[key];
  if (!found || (found - block > 3 && keyAt(found - 3, "end"))) return nullptr;
  return after(keys, key);
}

// Where a search inside the block from `from` stops: its "}", or the end of the text.
const char* searchEnd(const BlockKeys& keys, const char* from) { return keys.end ? keys.end : from + length(from); }

// strstrInQuote from `from`, the position after the block's "{", looking only at the block's spaces for a keyword
// that starts with one.
const char* findInBlock(const BlockKeys& keys, const char* from, Key key) {
  if (key.text[0] != ' ' || key.size < 2 || !keys.allSpaces)
    return strstrInQuote(from, searchEnd(keys, from), key.text);
  const unsigned second = at(key.text + 1);
  const std::uint8_t* const end = keys.afterSpace + keys.spaceCount;
  for (const std::uint8_t* next = keys.afterSpace; next != end; ++next) {
    if (*next != second) continue;
    const char* space = keys.spaces[next - keys.afterSpace];
    if (keyAt(space + 2, key.text + 2)) return space + key.size;
  }
  return nullptr;
}

// ---- labels

// tokenAt for an item's label: a quoted label ends at the next backquote, which the scan listed when it lies in
// the block. `quoted` tells whether it was found so, and so holds no backquote.
Token labelTokenAt(const BlockKeys& keys, const char* p, bool* quoted) {
  *quoted = false;
  if (*p != '`') return tokenAt(p);
  for (int i = 0; i + 1 < keys.quoteCount; ++i) {
    if (keys.quotes[i] == p) {
      *quoted = true;
      return {p + 1, static_cast<int>(keys.quotes[i + 1] - (p + 1))};
    }
  }
  return tokenAt(p);
}

// Makes an item's label token what cleanLabel keeps of it: the token itself (at most kNameSize - 1 characters)
// where it holds no backquote or line break to take out, else a clean copy in `room`.
void cleanItemLabel(const BlockKeys& keys, Token& t, bool quoted, char* room) {
  // What the scan saw covers the block only, and a label may run on past its end (a quoted one found so does not).
  const bool inBlock = quoted || (keys.end && t.start + t.size <= keys.end);
  bool clean = inBlock && !keys.lineBreaks && (quoted || keys.allQuotes);
  for (int i = 0; clean && !quoted && i < keys.quoteCount; ++i)
    clean = keys.quotes[i] < t.start || keys.quotes[i] >= t.start + t.size;
  if (!clean) {
    t.size = cleanLabel(room, t);
    t.start = room;
  } else if (t.size > kNameSize - 1) {
    t.size = kNameSize - 1;
  }
}

// ---- position tests

// The keyword stands as the first token: nothing but white space between the "{" and it. Returns the position
// after the keyword.
[[gnu::always_inline]] inline const char* isThatItem(const BlockKeys& keys, Key key) {
  const char* p = keys.firstToken;
  return lower(at(p)) == at(key.text) && keyAt(p, key.text) ? p + key.size : nullptr;
}

// The keyword found at `found` stands directly after the "{", with only control characters between.
bool isPrepareItem(const char* block, const char* found) {
  for (const char* p = block + 1; p < found; ++p)
    if (at(p) < 1 || at(p) > 31) return false;
  return true;
}

// Where an item keyword (with its leading space) must start to be the block's second token: the last character
// of the white space after the position token, when that character is a space. `p` is in that token.
const char* secondTokenStart(const char* p) {
  while (at(p) > 32 && *p != '}') ++p;
  const char* q = gotoRealPos(p);
  return q > p && q[-1] == ' ' ? q - 1 : nullptr;
}

const char* firstOccurrence(const BlockKeys& keys, const char* from, Key key) {
  const char* after = findInBlock(keys, from, key);
  return after ? after - key.size : nullptr;
}

// The keyword stands at `second`, a space followed by `letter` in lower case.
bool keyAtSecond(const char* second, unsigned letter, Key key) {
  return at(key.text + 1) == letter && keyAt(second + 2, key.text + 2);
}

// The kind applies when the first occurrence of its first keyword, or without one the first occurrence of its
// second, is the block's second token (which starts at `second`, a space followed by `letter` in lower case).
const char* isCurrectItem(const BlockKeys& keys, const char* block, const char* second, unsigned letter, Key key1,
                          Key key2) {
  if (keyAtSecond(second, letter, key1))
    return firstOccurrence(keys, block + 1, key1) == second ? second + key1.size : nullptr;
  if (!key2 || !keyAtSecond(second, letter, key2) || firstOccurrence(keys, block + 1, key1)) return nullptr;
  return firstOccurrence(keys, block + 1, key2) == second ? second + key2.size : nullptr;
}

// ---- attributes

const char* attribute(const BlockKeys& keys, const char* block, Key key1, Key key2 = {}) {
  const char* p = findInBlock(keys, block + 1, key1);
  if (!p && key2) p = findInBlock(keys, block + 1, key2);
  return p;
}

bool readInt(const BlockKeys& keys, const char* block, std::int32_t* out, std::int32_t max, std::int32_t min,
             Key key1, Key key2 = {}) {
  const char* p = attribute(keys, block, key1, key2);
  if (p) str2num(gotoRealPos(p), out, max, min, 0);
  return p != nullptr;
}

void readByte(const BlockKeys& keys, const char* block, std::uint8_t* out, std::int32_t max, std::int32_t min,
              Key key1, Key key2 = {}) {
  if (const char* p = attribute(keys, block, key1, key2)) str2num_char(gotoRealPos(p), out, max, min, 0);
}

// The maximum of a range: after the first "." following the minimum's start, at the first decimal digit.
const char* rangeMaximum(const char* minimum) {
  const char* dot = strchrInQuote(minimum, '.');
  if (!dot) return nullptr;
  for (const char* p = dot; *p && *p != '}'; ++p)
    if (*p >= '0' && *p <= '9') return p;
  return nullptr;
}

const char* rangeAttribute(const BlockKeys& keys, const char* block) {
  const char* p = attribute(keys, block, " r=", " range=");
  return p ? gotoRealPos(p) : nullptr;
}

void readText(char* dst, int capacity, const BlockKeys& keys, const char* block, Key key1, Key key2 = {}) {
  if (const char* p = attribute(keys, block, key1, key2)) copyToken(dst, capacity, tokenAt(p));
}

// A length beyond a word's range wraps below 0: read as none given, like a negative one, never as a count the
// settings image would copy.
std::int32_t readMaxLength(const BlockKeys& keys, const char* block, std::int32_t capacity) {
  std::int32_t maxlen = 0;
  readInt(keys, block, &maxlen, 0, 0, "ml=", "maxlen=");
  return maxlen < 0 ? 0 : maxlen > capacity ? capacity : maxlen;
}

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

int hexDigit(unsigned c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

void readHexValue(std::uint8_t* dst, Token t) {
  for (int i = 0; i + 1 < t.size && i / 2 < kDataCapacity; i += 2) {
    const int high = hexDigit(at(t.start + i));
    const int low = hexDigit(at(t.start + i + 1));
    if (high < 0 || low < 0) return;
    dst[i / 2] = static_cast<std::uint8_t>(16 * high + low);
  }
}

// ---- choices

// A choice label at p: quoted, or running to `stop` (or "}" or a control character). Returns its end, the
// position after the closing backquote for a quoted label; null when the label runs off the block.
const char* choiceLabel(const char* p, const char* blockEnd, char stop, char* label, int* labelLength) {
  Token t;
  const char* end;
  if (*p == '`') {
    t.start = p + 1;
    const char* close = gotoNextNameQuote(p + 1);
    if (*close != '`' || (blockEnd && close > blockEnd)) return nullptr;
    t.size = static_cast<int>(close - t.start);
    end = close + 1;
  } else {
    end = gotoStringEndByChr(p, stop);
    if (end == p && *p != stop) return nullptr;
    t.start = p;
    t.size = static_cast<int>(end - p);
  }
  *labelLength = cleanLabel(label, t, true);
  return end;
}

const char* skipValueToken(const char* p) {
  while (at(p) > 32 && *p != '`' && *p != '}') ++p;
  return p;
}

// Entries of a choice-list definition: the "=" follows each label directly.
void addPrepareData(Reader& r, ChoiceList* list, const char* p, const char* blockEnd) {
  char label[kNameSize];
  for (int n = 0; n < kMaxChoices; ++n) {
    p = gotoRealPos(p);
    if (!*p || *p == '}') return;
    int labelLength = 0;
    const char* end = choiceLabel(p, blockEnd, '=', label, &labelLength);
    // The value stands one character after the label, on its "=". A label that runs into the "}" has no value
    // and ends the list: one character after it lies the next block.
    if (!end || !*end || *end == '}' || !r.take()) return;
    std::uint8_t value = 0;
    str2num_char(end + 1, &value, 255, 0, 0);
    if (!r.got(addItemToCBox(&list->items, label, labelLength, value))) return;
    p = skipValueToken(end + 1);
  }
}

// Inline choices of an option: label, "=" (spaces around it allowed), value.
void cboxItemColon(Reader& r, OptionData* option, const char* p, const char* blockEnd) {
  char label[kNameSize];
  for (int n = 0; n < kMaxChoices; ++n) {
    p = gotoRealPos(p);
    if (!*p || *p == '}' || (blockEnd && p > blockEnd)) return;
    int labelLength = 0;
    const char* end = choiceLabel(p, blockEnd, '=', label, &labelLength);
    if (!end) return;
    const char* equals = strchrInQuote(end, '=');
    if (!equals || !r.take()) return;
    std::uint8_t value = 0;
    const char* v = gotoRealPos(equals + 1);
    str2num_char(v, &value, 255, 0, 0);
    if (!r.got(addItemToCBox(&option->items, label, labelLength, value))) return;
    p = skipValueToken(v);
  }
}

void addPreDataToCBoxItem(Reader& r, OptionData* option, Token name) {
  char wanted[32];
  copyToken(wanted, sizeof wanted, name);
  const int n = length(wanted);
  for (PatchItem* item = r.patch->root.items; item; item = item->next) {
    if (item->kind != ITEM_CHOICE_LIST) continue;
    auto* list = static_cast<ChoiceList*>(item->data);
    if (strncmpNoCase(list->name, wanted, n) != 0) continue;
    for (CBoxItem* c = list->items; c && r.take(); c = c->next)
      r.got(addItemToCBox(&option->items, c->name, length(c->name), c->value));
    return;
  }
}

// ---- templates

ItemLevel* findTemplate(PatchConfig* patch, const char* name) {
  const int n = length(name);
  for (PatchItem* item = patch->root.items; item; item = item->next) {
    if (item->kind != ITEM_TEMPLATE) continue;
    auto* level = static_cast<ItemLevel*>(item->data);
    if (strncmpNoCase(level->name, name, n) == 0) return level;
  }
  return nullptr;
}

void* copyData(Reader& r, const PatchItem* item) {
  const std::size_t size = itemDataSize(item->kind);
  void* data = r.got(fw::malloc(size));
  if (data) fw::memcpy(data, item->data, size);
  return data;
}

void subMenuCopy(Reader& r, ItemLevel* level, PatchItem** tail, const ItemLevel* from, std::int32_t base,
                 int depth) {
  for (const PatchItem* item = from->items; item; item = item->next) {
    if (item->kind == ITEM_CHOICE_LIST || item->kind == ITEM_TEMPLATE) continue;
    if (!r.take()) return;
    const int labelLength = length(item->name);
    if (item->kind == ITEM_SUBMENU) {
      // A submenu has no position of its own: its copy keeps 0, so that it never stands for a stored position.
      auto* copy = r.got(newRecord<ItemLevel>());
      if (!copy) return;
      fw::memcpy(copy->name, static_cast<const ItemLevel*>(item->data)->name, kNameSize);
      PatchItem* copyTail = nullptr;
      if (depth < kMaxLevelDepth)
        subMenuCopy(r, copy, &copyTail, static_cast<const ItemLevel*>(item->data), base, depth + 1);
      r.got(addItemToConfig(copy, level, ITEM_SUBMENU, 0, item->name, labelLength, tail));
    } else if (item->kind == ITEM_OPTION) {
      auto* copy = static_cast<OptionData*>(copyData(r, item));
      if (!copy) return;
      copy->items = nullptr;
      for (const CBoxItem* c = static_cast<const OptionData*>(item->data)->items; c && r.take(); c = c->next)
        r.got(addItemToCBox(&copy->items, c->name, length(c->name), c->value));
      r.got(addItemToConfig(copy, level, item->kind, addPositions(base, item->bpos), item->name, labelLength, tail));
    } else {
      const std::int32_t position = item->kind == ITEM_TEXT_LINE ? 0 : addPositions(base, item->bpos);
      void* copy = copyData(r, item);
      if (!copy) return;
      r.got(addItemToConfig(copy, level, item->kind, position, item->name, labelLength, tail));
    }
    if (r.noMemory) return;
  }
}

// ---- item blocks

// The kinds in the order they are tried, with their keywords in search order.
struct KindKeys {
  std::int32_t kind;
  Key key1;
  Key key2;
};
constexpr std::int32_t kTemplateUse = -1;
constexpr KindKeys kKinds[] = {
    {ITEM_CHECKBOX, " cb ", " checkbox "},  {ITEM_XY2, " xy2 ", {}},
    {ITEM_XY, " xy ", {}},                  {ITEM_BYTE, " b ", " byte "},
    {ITEM_INT, " int ", " i "},             {ITEM_OPTION, " o ", " option "},
    {ITEM_COLOR, " co ", " color "},        {ITEM_ADDRESS, " a ", " address "},
    {ITEM_SELECTFILE, " sf ", " selectfile "}, {ITEM_SELECTDIR, " sd ", " selectdir "},
    {ITEM_STRING, " s ", " string "},       {ITEM_USTRING, " u ", " ustring "},
    {ITEM_HEX, " h ", " hex "},             {ITEM_SLIDER, " sl ", " slider "},
    {kTemplateUse, " usetemplate ", " usetp "}, {ITEM_TIMEINMS, " timeinms ", " ms "},
    {ITEM_BYTE_ARRAY, " b(", " byte("},     {ITEM_INT_ARRAY, " i(", " int("},
    {ITEM_CONST, " const ", {}},
};
constexpr int kKindCount = sizeof kKinds / sizeof kKinds[0];

// Every keyword is a space and a letter at least: by that letter, the kinds that may apply, in their order (up
// to kNoKind). Most items are then decided by one comparison.
constexpr std::uint8_t kNoKind = 0xFF;
constexpr int kMostKindsOfALetter = 4;

struct KindsByLetter {
  std::uint8_t of[26][kMostKindsOfALetter + 1] = {};
};

constexpr bool hasLetter(const KindKeys& kind, int letter) {
  return kind.key1.text[1] - 'a' == letter || (kind.key2 && kind.key2.text[1] - 'a' == letter);
}

constexpr int mostKindsOfALetter() {
  int most = 0;
  for (int letter = 0; letter < 26; ++letter) {
    int n = 0;
    for (const KindKeys& kind : kKinds) n += hasLetter(kind, letter);
    most = n > most ? n : most;
  }
  return most;
}
static_assert(mostKindsOfALetter() <= kMostKindsOfALetter);

constexpr KindsByLetter kindsByLetter() {
  KindsByLetter t;
  for (int letter = 0; letter < 26; ++letter) {
    int n = 0;
    for (int k = 0; k < kKindCount; ++k)
      if (hasLetter(kKinds[k], letter)) t.of[letter][n++] = static_cast<std::uint8_t>(k);
    t.of[letter][n] = kNoKind;
  }
  return t;
}
constexpr KindsByLetter kKindsByLetter = kindsByLetter();

// Default limits of the number kinds: a byte within -127..255, an int within -2^28..2^28-1.
constexpr std::int32_t kByteMax = 255;
constexpr std::int32_t kByteMin = 0x81;
constexpr std::int32_t kIntMax = 0x0FFFFFFF;
constexpr std::int32_t kIntMin = static_cast<std::int32_t>(0xF0000000u);
constexpr std::int32_t kXyMax = 4095;
constexpr std::int32_t kConstMaxSize = 4;

void doItemJob(Reader& r, const char* block, const char* blockEnd, const BlockKeys& keys) {
  const char* first = keys.firstToken;
  if (!*first || *first == '}') return;
  std::int32_t position = 0;
  const char* afterNumber = str2num(first, &position, 0, 0, 0);
  position = addPositions(position, r.patch->offset);

  const char* second = secondTokenStart(afterNumber);
  if (!second) return;
  const unsigned letter = lower(at(second + 1));
  if (letter - 'a' >= 26) return;
  const KindKeys* kind = nullptr;
  const char* afterKey = nullptr;
  for (const std::uint8_t* k = kKindsByLetter.of[letter - 'a']; *k != kNoKind; ++k) {
    if ((afterKey = isCurrectItem(keys, block, second, letter, kKinds[*k].key1, kKinds[*k].key2))) {
      kind = &kKinds[*k];
      break;
    }
  }
  if (!kind) return;

  const bool isArray = kind->kind == ITEM_BYTE_ARRAY || kind->kind == ITEM_INT_ARRAY;
  const char* labelAt = afterKey;
  if (isArray) {
    const char* close = strchrInQuote(afterKey, ')');
    if (close) labelAt = close + 1;
  }
  bool quoted = false;
  Token label = labelTokenAt(keys, labelAt, &quoted);
  const char* afterLabel = label.start ? label.start + label.size : labelAt;
  char room[kNameSize];
  cleanItemLabel(keys, label, quoted, room);

  if (kind->kind == kTemplateUse) {
    char name[kNameSize];
    copyToken(name, kNameSize, label);
    if (ItemLevel* tpl = findTemplate(r.patch, name)) subMenuCopy(r, r.level(), r.tail(), tpl, position, r.depth);
    return;
  }
  if (!r.take()) return;

  void* data = r.got(newRecord(itemDataSize(kind->kind)));
  if (!data) return;
  switch (kind->kind) {
    case ITEM_CHECKBOX: {
      auto* d = static_cast<CheckBoxData*>(data);
      for (const char* p = first; at(p) > 32 && *p != '}'; ++p) {
        if (*p == '.') {
          str2num(p + 1, &d->bit, 8, 0, 0);
          break;
        }
      }
      d->value = attribute(keys, block, " v=", " value=") ? 1 : 0;
      break;
    }
    case ITEM_XY2:
    case ITEM_XY: {
      auto* d = static_cast<XyData*>(data);
      const struct {
        Key key;
        std::uint16_t* field;
      } fields[] = {{" x=", &d->x}, {" y=", &d->y}, {" w=", &d->w}, {" h=", &d->h}};
      for (const auto& f : fields)
        if (const char* p = attribute(keys, block, f.key)) str2num_short(gotoRealPos(p), f.field, kXyMax, 0, 0);
      break;
    }
    case ITEM_BYTE: {
      auto* d = static_cast<ByteData*>(data);
      d->min = kByteMin;
      d->max = kByteMax;
      readByte(keys, block, &d->value, kByteMax, kByteMin, " v=", " value=");
      if (const char* range = rangeAttribute(keys, block)) {
        str2num_char(range, &d->min, kByteMax, kByteMin, 0);
        if (const char* max = rangeMaximum(range)) str2num_char(max, &d->max, kByteMax, d->min, 0);
      }
      break;
    }
    case ITEM_INT: {
      auto* d = static_cast<IntData*>(data);
      d->min = kIntMin;
      d->max = kIntMax;
      readInt(keys, block, &d->value, kIntMax, kIntMin, " v=", " value=");
      if (const char* range = rangeAttribute(keys, block)) {
        str2num(range, &d->min, kIntMax, kIntMin, 0);
        if (const char* max = rangeMaximum(range)) str2num(max, &d->max, kIntMax, d->min, 0);
      }
      break;
    }
    case ITEM_OPTION: {
      auto* d = static_cast<OptionData*>(data);
      if (const char* list = after(keys, KEY_C_EQ)) {
        addPreDataToCBoxItem(r, d, tokenAt(list));
      } else {
        const char* rest = afterLabel;
        if (*rest == '`') ++rest;
        cboxItemColon(r, d, rest, blockEnd);
      }
      readByte(keys, block, &d->value, 255, 0, " v=", " value=");
      break;
    }
    case ITEM_COLOR:
    case ITEM_ADDRESS:
    case ITEM_TIMEINMS: {
      auto* d = static_cast<ValueData*>(data);
      std::int32_t value = 0;
      readInt(keys, block, &value, 0, 0, " v=", " value=");
      d->value = static_cast<std::uint32_t>(value);
      break;
    }
    case ITEM_SELECTFILE: {
      auto* d = static_cast<SelectFileData*>(data);
      readText(d->path, kNameSize, keys, block, " v=", " value=");
      readText(d->mask, sizeof d->mask, keys, block, "mask=");
      d->maxlen = readMaxLength(keys, block, kNameSize);
      break;
    }
    case ITEM_SELECTDIR: {
      auto* d = static_cast<SelectDirData*>(data);
      readText(d->path, kNameSize, keys, block, " v=", " value=");
      d->maxlen = readMaxLength(keys, block, kNameSize);
      break;
    }
    case ITEM_STRING: {
      auto* d = static_cast<StringData*>(data);
      readText(d->text, kNameSize, keys, block, " v=", " value=");
      // The stored text and its zero must fit the record.
      d->maxlen = readMaxLength(keys, block, kNameSize - 1);
      break;
    }
    case ITEM_USTRING: {
      auto* d = static_cast<UStringData*>(data);
      if (const char* p = attribute(keys, block, " v=", " value=")) readWideValue(d->text, tokenAt(p));
      d->maxlen = readMaxLength(keys, block, kDataCapacity - 1);
      break;
    }
    case ITEM_HEX: {
      auto* d = static_cast<HexData*>(data);
      if (const char* p = attribute(keys, block, " v=", " value=")) readHexValue(d->bytes, tokenAt(p));
      d->count = readMaxLength(keys, block, kDataCapacity);
      break;
    }
    case ITEM_SLIDER: {
      auto* d = static_cast<ByteData*>(data);
      readByte(keys, block, &d->value, 0, 0, " v=", " value=");
      if (const char* range = rangeAttribute(keys, block)) {
        str2num_char(range, &d->min, 0, 0, 0);
        if (const char* max = rangeMaximum(range)) str2num_char(max, &d->max, 0, 0, 0);
      }
      break;
    }
    case ITEM_BYTE_ARRAY: {
      auto* d = static_cast<ByteArrayData*>(data);
      d->max = 127;
      str2num(afterKey, &d->count, kDataCapacity, 0, 0);
      if (const char* p = attribute(keys, block, " v=", " value=")) str2bytes(d->bytes, p, d->count);
      if (const char* range = rangeAttribute(keys, block)) {
        str2num_char(range, &d->min, 255, 0, 0);
        if (const char* max = rangeMaximum(range)) str2num_char(max, &d->max, 255, 0, 0);
      }
      break;
    }
    case ITEM_INT_ARRAY: {
      auto* d = static_cast<IntArrayData*>(data);
      d->max = 127;
      str2num(afterKey, &d->count, kDataCapacity, 0, 0);
      if (const char* p = attribute(keys, block, " v=", " value=")) str2ints(d->numbers, p, d->count);
      if (const char* range = rangeAttribute(keys, block)) {
        str2num(range, &d->min, 255, 0, 0);
        if (const char* max = rangeMaximum(range)) str2num(max, &d->max, 255, 0, 0);
      }
      break;
    }
    case ITEM_CONST: {
      auto* d = static_cast<ConstData*>(data);
      std::int32_t value = 0;
      readInt(keys, block, &value, 0, 0, " v=", " value=");
      d->value = static_cast<std::uint32_t>(value);
      d->size = 1;
      readInt(keys, block, &d->size, kConstMaxSize, 0, " size=");
      break;
    }
    default: break;
  }
  r.got(addItemToConfig(data, r.level(), kind->kind, position, label.start, label.size, r.tail()));
}

// ---- containers

void openLevel(Reader& r, const char* afterKey, bool isTemplate) {
  if (r.depth == kMaxLevelDepth) {
    ++r.ignoredDepth;
    return;
  }
  char name[kNameSize];
  cleanLabel(name, tokenAt(afterKey));
  auto* level = r.got(newRecord<ItemLevel>());
  if (!level) return;
  fw::memcpy(level->name, name, kNameSize);
  r.open[r.depth++] = {level, isTemplate, nullptr};
}

void closeLevel(Reader& r) {
  if (r.ignoredDepth) {
    --r.ignoredDepth;
    return;
  }
  const OpenLevel closing = r.open[--r.depth];
  // A template belongs to the patch's root level wherever it was opened.
  ItemLevel* parent = closing.isTemplate ? &r.patch->root : r.level();
  PatchItem** tail = closing.isTemplate ? &r.rootTail : r.tail();
  r.got(addItemToConfig(closing.level, parent, closing.isTemplate ? ITEM_TEMPLATE : ITEM_SUBMENU, 0,
                        closing.level->name, length(closing.level->name), tail));
}

// Reading stopped for lack of memory: the submenus and templates still open belong to nothing yet.
void discardOpenLevels(Reader& r) {
  while (r.depth > 0) {
    ItemLevel* level = r.open[--r.depth].level;
    freePatchItem(level);
    fw::mfree(level);
  }
  r.ignoredDepth = 0;
}


void readInsideLevel(Reader& r, const char* block, const char* blockEnd, const BlockKeys& keys) {
  const bool inTemplate = r.ignoredDepth == 0 && r.open[r.depth - 1].isTemplate;
  const bool ends = inTemplate ? (keys[KEY_ENDTP] || keys[KEY_ENDTEMPLATE]) : (keys[KEY_ENDSUBMENU] || keys[KEY_ENDSM]);
  // Inside, "submenu" anywhere is tested before "sm" as the first token: the other order of the top level.
  if (ends) {
    closeLevel(r);
  } else if (const char* named = opening(block, keys, KEY_SUBMENU)) {
    openLevel(r, named, false);
  } else if (const char* name = isThatItem(keys, "sm")) {
    openLevel(r, *name == '=' ? name + 1 : name, false);
  } else {
    doItemJob(r, block, blockEnd, keys);
  }
}

// ---- top level

// A patch header: the position after its keyword, or null.
const char* headerKeyword(const BlockKeys& keys) {
  if (const char* p = after(keys, KEY_PATCH_EQ)) return p;
  if (const char* p = after(keys, KEY_PATCH_SPACE)) return p;
  if (const char* p = isThatItem(keys, "p ")) return p;
  return isThatItem(keys, "p=");
}

// The header's values are looked for after its keyword.
const char* headerValue(const char* from, const char* end, Key key1, Key key2 = {}) {
  const char* p = strstrInQuote(from, end, key1.text);
  return p || !key2 ? p : strstrInQuote(from, end, key2.text);
}

void copyValue(char* dst, int capacity, const char* from, const char* end, Key key1, Key key2 = {}) {
  if (const char* p = headerValue(from, end, key1, key2)) copyToken(dst, capacity, tokenAt(p));
}

void addToPatchInfo(PatchConfig* patch, const char* afterKey, const BlockKeys& keys) {
  PatchInfo* info = patch->info;
  const char* end = searchEnd(keys, afterKey);
  copyToken(info->name, sizeof info->name, tokenAt(afterKey));
  copyValue(info->version, sizeof info->version, afterKey, end, "ver=", "version=");
  copyValue(info->author, sizeof info->author, afterKey, end, "cp=", "copyright=");
  copyValue(info->id, sizeof info->id, afterKey, end, "id=");
  if (const char* mem = headerValue(afterKey, end, "mem=", "memory="))
    str2num(gotoRealPos(mem), &patch->memSize, 0, 0, 0);
  patch->noProfile = headerValue(afterKey, end, " pf=n", " profile=n") ? 1 : 0;
}

void addInfoToPatchInfo(Reader& r, const char* afterKey) {
  PatchInfo* info = r.patch->info;
  if (!info->otherInfo) info->otherInfo = static_cast<char*>(r.got(newRecord(kInfoTextSize)));
  if (!info->otherInfo) return;
  copyToken(info->otherInfo, kInfoTextSize, tokenAt(gotoRealPos(afterKey)));
}

// The first occurrence of "c=", else of "c ", else of "choice".
const char* choiceListKeyword(const BlockKeys& keys, const char** afterKey) {
  static const BlockKey kOrder[] = {KEY_C_EQ, KEY_C_SPACE, KEY_CHOICE};
  for (BlockKey key : kOrder) {
    if (const char* found = keys[key]) {
      *afterKey = after(keys, key);
      return found;
    }
  }
  return nullptr;
}

// Returns false when the block ends the reading (the next header of a single patch).
bool readTopLevel(Reader& r, const char* block, const char* blockEnd, const BlockKeys& keys) {
  if (const char* afterKey = headerKeyword(keys)) {
    if (r.single && r.patch) return false;
    r.patch = r.got(r.single ? newPatchConfig() : addPatchConfigList());
    if (!r.patch) return false;
    r.rootTail = nullptr;
    addToPatchInfo(r.patch, afterKey, keys);
    return true;
  }
  if (!r.patch) return true;
  const char* afterKey = isThatItem(keys, "of ");
  if (!afterKey) afterKey = isThatItem(keys, "offset ");
  if (afterKey) {
    const char* p = gotoRealPos(afterKey);
    if (*p == '+') ++p;
    str2num(p, &r.patch->offset, 0, 0, 0);
    return true;
  }
  if ((afterKey = isThatItem(keys, "info"))) {
    addInfoToPatchInfo(r, afterKey);
    return true;
  }
  const char* found = choiceListKeyword(keys, &afterKey);
  if (found && isPrepareItem(block, found)) {
    if (!r.take()) return true;
    auto* list = r.got(newRecord<ChoiceList>());
    if (!list) return false;
    const Token name = tokenAt(afterKey);
    copyToken(list->name, sizeof list->name, name);
    const char* rest = name.start ? name.start + name.size : afterKey;
    if (*rest == '`') ++rest;
    addPrepareData(r, list, rest, blockEnd);
    r.got(addItemToConfig(list, &r.patch->root, ITEM_CHOICE_LIST, 0, "", 0, &r.rootTail));
    return true;
  }
  if ((afterKey = isThatItem(keys, "tp")) || (afterKey = opening(block, keys, KEY_TEMPLATE))) {
    openLevel(r, afterKey, true);
    return true;
  }
  if ((afterKey = isThatItem(keys, "sm"))) {
    openLevel(r, *afterKey == '=' ? afterKey + 1 : afterKey, false);
    return true;
  }
  if ((afterKey = opening(block, keys, KEY_SUBMENU))) {
    openLevel(r, afterKey, false);
    return true;
  }
  doItemJob(r, block, blockEnd, keys);
  return true;
}

// The text between a "}" and the next "{" becomes a text line of the level being read.
const char* readTextLine(Reader& r, const char* close) {
  const char* p = close + 1;
  while ((at(p) >= 10 && at(p) <= 32) || *p == ',') ++p;
  if (!*p || *p == '{' || at(p) < 10) return p;
  const char* next = gotoQuoteStart(p);
  if (!next) return p;
  const char* end = next;
  while (end > p && at(end - 1) <= 32) --end;
  if (r.patch && r.take()) {
    if (auto* line = r.got(newRecord<TextLineData>())) {
      copyToken(line->text, kNameSize, Token{p, static_cast<int>(end - p)});
      r.got(addItemToConfig(line, r.level(), ITEM_TEXT_LINE, 0, "", 0, r.tail()));
    }
  }
  return next;
}

void readBlocks(Reader& r, const char* p) {
  for (const char* block; !r.noMemory && (block = gotoQuoteStart(p));) {
    const bool inside = r.depth > 0 || r.ignoredDepth > 0;
    const BlockKeys keys = scanBlock(block);
    const char* blockEnd = keys.end;
    // Most blocks are items: no keyword anywhere and a position, not a word, first. Every other test of the block
    // would fail.
    if (r.patch && !keys.foundKeys && lower(at(keys.firstToken)) - 'a' >= 26u) {
      doItemJob(r, block, blockEnd, keys);
    } else if (inside) {
      readInsideLevel(r, block, blockEnd, keys);
    } else if (!readTopLevel(r, block, blockEnd, keys)) {
      break;
    }
    if (!blockEnd) break;
    p = readTextLine(r, blockEnd);
  }
  if (r.noMemory) return discardOpenLevels(r);
  // Without their end blocks, submenus and templates run to the end of the text.
  while (r.depth > 0 || r.ignoredDepth > 0) closeLevel(r);
}

void freeText() {
  if (cfg_buf) fw::mfree(cfg_buf);
  cfg_buf = nullptr;
}

// The header block whose patch name equals `name`, or null.
const char* findHeader(const char* name) {
  char found[kNameSize];
  for (const char* p = cfg_buf; (p = gotoQuoteStart(p)); ++p) {
    const char* afterKey = headerKeyword(scanBlock(p));
    if (!afterKey) continue;
    copyToken(found, kNameSize, tokenAt(afterKey));
    int i = 0;
    while (found[i] && found[i] == name[i]) ++i;
    if (found[i] == name[i]) return p;
  }
  return nullptr;
}

}  // namespace

int loadConfig() {
  freeText();
  std::uint32_t size = 0;
  unsigned err = 0;
  if (fw::file_size(kDescriptionPath, &size, &err) != 0 || size < 1 || size > 0x7FFFFFFF) return kNoDescription;
  cfg_buf = static_cast<char*>(fw::malloc(size + 1));
  if (!cfg_buf) return kNoMemory;
  const int handle = fw::fopen(kDescriptionPath, fw::kOpenRead, fw::kModeRead, &err);
  if (handle < 0) {
    freeText();
    return kNoDescription;
  }
  std::uint32_t got = 0;
  while (got < size) {
    const int n = fw::fread(handle, cfg_buf + got, size - got, &err);
    if (n <= 0) break;
    got += static_cast<std::uint32_t>(n);
  }
  fw::fclose(handle, &err);
  if (got != size) {
    freeText();
    return kNoDescription;
  }
  cfg_buf[size] = 0;
  return kLoaded;
}

int readConfig(int flag, const char* pos, PatchConfig** single) {
  Reader r;
  if (flag == 1) {
    r.single = true;
    readBlocks(r, pos);
    if (r.noMemory && r.patch) freePatchConfig(r.patch);
    *single = r.noMemory ? nullptr : r.patch;
    return r.noMemory ? kNoMemory : r.patch ? kLoaded : kNoDescription;
  }
  const int loaded = loadConfig();
  if (loaded != kLoaded) return loaded;
  readBlocks(r, cfg_buf);
  freeText();
  if (r.noMemory) {
    freeCatalogue();
    patch_n = 0;
    return kNoMemory;
  }
  sortPatchConfigList();
  return kLoaded;
}

int getAllPatchData() {
  const int loaded = readConfig(0);
  if (loaded != kLoaded) return loaded;
  for (PatchConfig* p = ptcfgtop; p; p = p->next) initPatchConfig(p);
  return kLoaded;
}

int reloadThisPatch(PatchConfig* patch) {
  if (!patch) return kNoDescription;
  const int loaded = loadConfig();
  if (loaded != kLoaded) return loaded;
  PatchConfig* fresh = nullptr;
  int read = kNoDescription;
  if (const char* header = findHeader(patch->info->name)) read = readConfig(1, header, &fresh);
  freeText();
  if (!fresh) return read;
  fresh->prev = patch->prev;
  fresh->next = patch->next;
  if (fresh->prev)
    fresh->prev->next = fresh;
  else
    ptcfgtop = fresh;
  if (fresh->next) fresh->next->prev = fresh;
  freePatchConfig(patch);
  return kLoaded;
}

}  // namespace tarvel
