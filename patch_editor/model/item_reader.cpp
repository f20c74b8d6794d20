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

}  // namespace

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

}  // namespace tarvel::description
