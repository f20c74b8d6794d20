/*
 * Loads the description file into one zero-terminated buffer and builds the catalogue from it
 * block by block. readBlocks walks each "{...}" block: item blocks go straight to doItemJob,
 * blocks inside a submenu or template go to readInsideLevel, and the rest go to readTopLevel. The
 * text between blocks becomes text lines. readConfig reads either the whole text into the patch
 * list, or a single patch starting from a given header, which reloadThisPatch puts in place of the
 * old one. The buffer is freed as soon as a reading ends, so nothing built from it may point into
 * it.
 */
#include "patch_editor/model/description_reader.h"

#include "frame/services.h"
#include "patch_editor/model/conversions.h"
#include "patch_editor/model/description_reading.h"
#include "patch_editor/model/paths.h"
#include "patch_editor/model/stored_settings.h"

namespace tarvel {

// The whole description text with a zero after it; loadConfig sets it and freeText frees it.
char* cfg_buf = nullptr;

namespace {

using namespace description;

// ---- top level

// The keyword found at `found` stands directly after the "{", with only control characters between.
bool isPrepareItem(const char* block, const char* found) {
  // Any character from 1 to 31 may stand between the brace and the keyword, but a space may not:
  // "{\tc=" counts, "{ c=" doesn't.
  for (const char* p = block + 1; p < found; ++p)
    if (at(p) < 1 || at(p) > 31) return false;
  return true;
}

// A patch header: the position after its keyword, or null.
const char* headerKeyword(const BlockKeys& keys) {
  // The named keys are tried first, then "p " and "p=" as the block's first token; the first one
  // found wins.
  if (const char* p = after(keys, KEY_PATCH_EQ)) return p;
  if (const char* p = after(keys, KEY_PATCH_SPACE)) return p;
  if (const char* p = isThatItem(keys, "p ")) return p;
  return isThatItem(keys, "p=");
}

// The header's values are looked for after its keyword.
const char* headerValue(const char* from, const char* end, Key key1, Key key2 = {}) {
  const char* p = strstrInQuote(from, end, key1.text);
  // key2 is searched only when key1 is absent, and the result is the position after the key.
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
  // The leading space means the key must follow a space; any value starting with "n" counts.
  patch->noProfile = headerValue(afterKey, end, " pf=n", " profile=n") ? 1 : 0;
}

void addInfoToPatchInfo(Reader& r, const char* afterKey) {
  PatchInfo* info = r.patch->info;
  // The 256-byte text is allocated once per patch, and a later info block overwrites it.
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
    // When reading a single patch, the next header ends the reading.
    if (r.single && r.patch) return false;
    r.patch = r.got(r.single ? newPatchConfig() : addPatchConfigList());
    if (!r.patch) return false;
    // The root's tail is reset so that appends go to the new patch and not to the previous one.
    r.rootTail = nullptr;
    addToPatchInfo(r.patch, afterKey, keys);
    return true;
  }
  // Blocks before the first header are skipped.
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
    // When take refuses, the block is skipped and no list is built.
    if (!r.take()) return true;
    auto* list = r.got(newRecord<ChoiceList>());
    if (!list) return false;
    const Token name = tokenAt(afterKey);
    copyToken(list->name, sizeof list->name, name);
    // Without a name token, the choices are read from just after the keyword.
    const char* rest = name.start ? name.start + name.size : afterKey;
    if (*rest == '`') ++rest;
    addPrepareData(r, list, rest, blockEnd);
    r.got(addItemToConfig(list, &r.patch->root, ITEM_CHOICE_LIST, 0, "", 0, &r.rootTail));
    return true;
  }
  // The order matters: a template, then "sm" as the first token, then "submenu" anywhere; only a
  // block matching none of these is an item.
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

// ---- text lines

// The text between a "}" and the next "{" becomes a text line of the level being read.
const char* readTextLine(Reader& r, const char* close) {
  const char* p = close + 1;
  while ((at(p) >= 10 && at(p) <= 32) || *p == ',') ++p;
  // Stops with nothing kept at the text's end, at the next "{", or at a control character below
  // 10.
  if (!*p || *p == '{' || at(p) < 10) return p;
  const char* next = gotoQuoteStart(p);
  if (!next) return p;
  const char* end = next;
  while (end > p && at(end - 1) <= 32) --end;
  // Text before the first header is not kept.
  if (r.patch && r.take()) {
    if (auto* line = r.got(newRecord<TextLineData>())) {
      copyToken(line->text, kNameSize, Token{p, static_cast<int>(end - p)});
      r.got(addItemToConfig(line, r.level(), ITEM_TEXT_LINE, 0, "", 0, r.tail()));
    }
  }
  // Returning the next "{" makes readBlocks continue there; returning p when none follows ends the
  // walk.
  return next;
}

// ---- inside a submenu or template

void readInsideLevel(Reader& r, const char* block, const char* blockEnd, const BlockKeys& keys) {
  // With ignored levels open, the end keys of a submenu apply even inside a template.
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
    // Inside a level only submenus open, so a template keyword here goes to doItemJob.
    doItemJob(r, block, blockEnd, keys);
  }
}

// ---- the walk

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
    // A block without its "}" ends the walk.
    if (!blockEnd) break;
    p = readTextLine(r, blockEnd);
  }
  // After a memory failure, the open levels are discarded instead of closed.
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
    // The match is exact and case-sensitive, through the terminator. The search resumes after this
    // "{".
    if (found[i] == name[i]) return p;
  }
  return nullptr;
}

}  // namespace

int loadConfig() {
  freeText();
  std::uint32_t size = 0;
  unsigned err = 0;
  // A missing, empty or oversized file counts as no description; the cap keeps size + 1 within
  // range.
  if (fw::file_size(kDescriptionPath, &size, &err) != 0 || size < 1 || size > 0x7FFFFFFF) return kNoDescription;
  cfg_buf = static_cast<char*>(fw::malloc(size + 1));
  if (!cfg_buf) return kNoMemory;
  const int handle = fw::fopen(kDescriptionPath, fw::kOpenRead, fw::kModeRead, &err);
  if (handle < 0) {
    freeText();
    return kNoDescription;
  }
  std::uint32_t got = 0;
  // fread may return less than asked, so reading repeats until the whole size has arrived or a
  // read gives nothing.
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
  // The closing zero is what stops every scan at the text's end.
  cfg_buf[size] = 0;
  return kLoaded;
}

int readConfig(int flag, const char* pos, PatchConfig** single) {
  Reader r;
  if (flag == 1) {
    r.single = true;
    readBlocks(r, pos);
    // A partly built single patch is freed here, and the caller gets null.
    if (r.noMemory && r.patch) freePatchConfig(r.patch);
    *single = r.noMemory ? nullptr : r.patch;
    return r.noMemory ? kNoMemory : r.patch ? kLoaded : kNoDescription;
  }
  const int loaded = loadConfig();
  if (loaded != kLoaded) return loaded;
  readBlocks(r, cfg_buf);
  freeText();
  if (r.noMemory) {
    // A partial catalogue is dropped whole rather than kept.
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
  // When no header carries the patch's name, read stays kNoDescription and the old patch is kept.
  if (const char* header = findHeader(patch->info->name)) read = readConfig(1, header, &fresh);
  freeText();
  if (!fresh) return read;
  // The fresh patch takes the old one's place in the list, and becomes ptcfgtop when the old one
  // was first; patch_n stays the same.
  fresh->prev = patch->prev;
  fresh->next = patch->next;
  if (fresh->prev)
    fresh->prev->next = fresh;
  else
    ptcfgtop = fresh;
  if (fresh->next) fresh->next->prev = fresh;
  // After this, pointers to the old patch or its items are no longer valid.
  freePatchConfig(patch);
  return kLoaded;
}

}  // namespace tarvel
