#include "patch_editor/model/block_scanner.h"

#include "patch_editor/model/conversions.h"

namespace tarvel::description {
namespace {

constexpr const char kKeyInitials[] = "pctse";  // the first letters of the keys, in their order
constexpr int kInitialCount = sizeof kKeyInitials - 1;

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

}  // namespace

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

const char* opening(const char* block, const BlockKeys& keys, BlockKey key) {
  const char* found = keys[key];
  if (!found || (found - block > 3 && keyAt(found - 3, "end"))) return nullptr;
  return after(keys, key);
}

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

}  // namespace tarvel::description
