#include "patch_editor/model/conversions.h"
#include "patch_editor/model/description_reading.h"

namespace tarvel::description {
namespace {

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

// ---- the kind: its keyword as the second token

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

// The first kind, in the order they are tried, whose keyword is the block's second token; `afterKey` is then the
// position after that keyword. Null when none is.
const KindKeys* itemKind(const BlockKeys& keys, const char* block, const char* afterNumber, const char** afterKey) {
  const char* second = secondTokenStart(afterNumber);
  if (!second) return nullptr;
  const unsigned letter = lower(at(second + 1));
  if (letter - 'a' >= 26) return nullptr;
  for (const std::uint8_t* k = kKindsByLetter.of[letter - 'a']; *k != kNoKind; ++k)
    if ((*afterKey = isCurrectItem(keys, block, second, letter, kKinds[*k].key1, kKinds[*k].key2))) return &kKinds[*k];
  return nullptr;
}

// ---- the label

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

// ---- the attributes, one reader per kind

// A bound by the reader of its width.
void readBound(const char* p, std::uint8_t* out, std::int32_t max, std::int32_t min) {
  str2num_char(p, out, max, min, 0);
}
void readBound(const char* p, std::int32_t* out, std::int32_t max, std::int32_t min) { str2num(p, out, max, min, 0); }

// The range attribute, "minimum..maximum", into a record's bounds when the block has one: each read within
// min..max, and where `ordered` the maximum no lower than the minimum read. Inline in each kind's reader, whose
// bounds are constants: a call would cost the phone more than the reading.
template <typename Bound>
[[gnu::always_inline]] inline void readRange(const BlockKeys& keys, const char* block, Bound* low, Bound* high,
                                             std::int32_t max, std::int32_t min, bool ordered) {
  const char* range = rangeAttribute(keys, block);
  if (!range) return;
  readBound(range, low, max, min);
  if (const char* maximum = rangeMaximum(range)) readBound(maximum, high, max, ordered ? *low : min);
}

// An item block as its kind's reader needs it.
struct ItemBlock {
  Reader& r;
  const BlockKeys& keys;
  const char* block;
  const char* blockEnd;
  const char* position;    // the position token
  const char* afterKey;    // after the kind's keyword
  const char* afterLabel;  // after the label token
};

// The bit number follows the position after a "."; a value of any number checks the box.
void readCheckBoxItem(const ItemBlock& b, CheckBoxData& d) {
  for (const char* p = b.position; at(p) > 32 && *p != '}'; ++p) {
    if (*p == '.') {
      str2num(p + 1, &d.bit, 8, 0, 0);
      break;
    }
  }
  d.value = attribute(b.keys, b.block, " v=", " value=") ? 1 : 0;
}

// xy and xy2 alike.
void readXyItem(const ItemBlock& b, XyData& d) {
  const struct {
    Key key;
    std::uint16_t* field;
  } fields[] = {{" x=", &d.x}, {" y=", &d.y}, {" w=", &d.w}, {" h=", &d.h}};
  for (const auto& f : fields)
    if (const char* p = attribute(b.keys, b.block, f.key)) str2num_short(gotoRealPos(p), f.field, kXyMax, 0, 0);
}

void readByteItem(const ItemBlock& b, ByteData& d) {
  d.min = kByteMin;
  d.max = kByteMax;
  readByte(b.keys, b.block, &d.value, kByteMax, kByteMin, " v=", " value=");
  readRange(b.keys, b.block, &d.min, &d.max, kByteMax, kByteMin, true);
}

void readIntItem(const ItemBlock& b, IntData& d) {
  d.min = kIntMin;
  d.max = kIntMax;
  readInt(b.keys, b.block, &d.value, kIntMax, kIntMin, " v=", " value=");
  readRange(b.keys, b.block, &d.min, &d.max, kIntMax, kIntMin, true);
}

// The choices of a named list ("c="), else those written after the label.
void readOptionItem(const ItemBlock& b, OptionData& d) {
  if (const char* list = after(b.keys, KEY_C_EQ)) {
    addPreDataToCBoxItem(b.r, &d, tokenAt(list));
  } else {
    const char* rest = b.afterLabel;
    if (*rest == '`') ++rest;
    cboxItemColon(b.r, &d, rest, b.blockEnd);
  }
  readByte(b.keys, b.block, &d.value, 255, 0, " v=", " value=");
}

// color, address and timeinms alike.
void readValueItem(const ItemBlock& b, ValueData& d) {
  std::int32_t value = 0;
  readInt(b.keys, b.block, &value, 0, 0, " v=", " value=");
  d.value = static_cast<std::uint32_t>(value);
}

void readSelectFileItem(const ItemBlock& b, SelectFileData& d) {
  readText(d.path, kNameSize, b.keys, b.block, " v=", " value=");
  readText(d.mask, sizeof d.mask, b.keys, b.block, "mask=");
  d.maxlen = readMaxLength(b.keys, b.block, kNameSize);
}

void readSelectDirItem(const ItemBlock& b, SelectDirData& d) {
  readText(d.path, kNameSize, b.keys, b.block, " v=", " value=");
  d.maxlen = readMaxLength(b.keys, b.block, kNameSize);
}

void readStringItem(const ItemBlock& b, StringData& d) {
  readText(d.text, kNameSize, b.keys, b.block, " v=", " value=");
  // The stored text and its zero must fit the record.
  d.maxlen = readMaxLength(b.keys, b.block, kNameSize - 1);
}

void readUStringItem(const ItemBlock& b, UStringData& d) {
  if (const char* p = attribute(b.keys, b.block, " v=", " value=")) readWideValue(d.text, tokenAt(p));
  d.maxlen = readMaxLength(b.keys, b.block, kDataCapacity - 1);
}

void readHexItem(const ItemBlock& b, HexData& d) {
  if (const char* p = attribute(b.keys, b.block, " v=", " value=")) readHexValue(d.bytes, tokenAt(p));
  d.count = readMaxLength(b.keys, b.block, kDataCapacity);
}

void readSliderItem(const ItemBlock& b, ByteData& d) {
  readByte(b.keys, b.block, &d.value, 0, 0, " v=", " value=");
  readRange(b.keys, b.block, &d.min, &d.max, 0, 0, false);
}

// The count stands in the brackets after the keyword.
void readByteArrayItem(const ItemBlock& b, ByteArrayData& d) {
  d.max = 127;
  str2num(b.afterKey, &d.count, kDataCapacity, 0, 0);
  if (const char* p = attribute(b.keys, b.block, " v=", " value=")) str2bytes(d.bytes, p, d.count);
  readRange(b.keys, b.block, &d.min, &d.max, 255, 0, false);
}

void readIntArrayItem(const ItemBlock& b, IntArrayData& d) {
  d.max = 127;
  str2num(b.afterKey, &d.count, kDataCapacity, 0, 0);
  if (const char* p = attribute(b.keys, b.block, " v=", " value=")) str2ints(d.numbers, p, d.count);
  readRange(b.keys, b.block, &d.min, &d.max, 255, 0, false);
}

void readConstItem(const ItemBlock& b, ConstData& d) {
  std::int32_t value = 0;
  readInt(b.keys, b.block, &value, 0, 0, " v=", " value=");
  d.value = static_cast<std::uint32_t>(value);
  d.size = 1;
  readInt(b.keys, b.block, &d.size, kConstMaxSize, 0, " size=");
}

// Each reader is called from here alone, so the phone's build keeps them all inside doItemJob.
void readAttributes(std::int32_t kind, const ItemBlock& b, void* data) {
  switch (kind) {
    case ITEM_CHECKBOX: return readCheckBoxItem(b, *static_cast<CheckBoxData*>(data));
    case ITEM_XY2:
    case ITEM_XY: return readXyItem(b, *static_cast<XyData*>(data));
    case ITEM_BYTE: return readByteItem(b, *static_cast<ByteData*>(data));
    case ITEM_INT: return readIntItem(b, *static_cast<IntData*>(data));
    case ITEM_OPTION: return readOptionItem(b, *static_cast<OptionData*>(data));
    case ITEM_COLOR:
    case ITEM_ADDRESS:
    case ITEM_TIMEINMS: return readValueItem(b, *static_cast<ValueData*>(data));
    case ITEM_SELECTFILE: return readSelectFileItem(b, *static_cast<SelectFileData*>(data));
    case ITEM_SELECTDIR: return readSelectDirItem(b, *static_cast<SelectDirData*>(data));
    case ITEM_STRING: return readStringItem(b, *static_cast<StringData*>(data));
    case ITEM_USTRING: return readUStringItem(b, *static_cast<UStringData*>(data));
    case ITEM_HEX: return readHexItem(b, *static_cast<HexData*>(data));
    case ITEM_SLIDER: return readSliderItem(b, *static_cast<ByteData*>(data));
    case ITEM_BYTE_ARRAY: return readByteArrayItem(b, *static_cast<ByteArrayData*>(data));
    case ITEM_INT_ARRAY: return readIntArrayItem(b, *static_cast<IntArrayData*>(data));
    case ITEM_CONST: return readConstItem(b, *static_cast<ConstData*>(data));
    default: return;
  }
}

// A template use adds copies of the named template's items where it stands, and nothing for itself.
void useTemplate(Reader& r, Token name, std::int32_t position) {
  char wanted[kNameSize];
  copyToken(wanted, kNameSize, name);
  if (ItemLevel* tpl = findTemplate(r.patch, wanted)) subMenuCopy(r, r.level(), r.tail(), tpl, position, r.depth);
}

}  // namespace

void doItemJob(Reader& r, const char* block, const char* blockEnd, const BlockKeys& keys) {
  const char* first = keys.firstToken;
  if (!*first || *first == '}') return;
  std::int32_t position = 0;
  const char* afterNumber = str2num(first, &position, 0, 0, 0);
  position = addPositions(position, r.patch->offset);

  const char* afterKey = nullptr;
  const KindKeys* kind = itemKind(keys, block, afterNumber, &afterKey);
  if (!kind) return;

  const char* labelAt = afterKey;
  if (kind->kind == ITEM_BYTE_ARRAY || kind->kind == ITEM_INT_ARRAY) {
    const char* close = strchrInQuote(afterKey, ')');
    if (close) labelAt = close + 1;
  }
  bool quoted = false;
  Token label = labelTokenAt(keys, labelAt, &quoted);
  const char* afterLabel = label.start ? label.start + label.size : labelAt;
  char room[kNameSize];
  cleanItemLabel(keys, label, quoted, room);

  if (kind->kind == kTemplateUse) return useTemplate(r, label, position);
  if (!r.take()) return;
  void* data = r.got(newRecord(itemDataSize(kind->kind)));
  if (!data) return;
  readAttributes(kind->kind, {r, keys, block, blockEnd, first, afterKey, afterLabel}, data);
  r.got(addItemToConfig(data, r.level(), kind->kind, position, label.start, label.size, r.tail()));
}

}  // namespace tarvel::description
