#include "patch_editor/model/conversions.h"
#include "patch_editor/model/description_reading.h"

namespace tarvel::description {
namespace {

// Choices of one list or option: values are bytes, so more than 256 entries can only repeat values.
constexpr int kMaxChoices = 256;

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

}  // namespace

// The "=" follows each label directly.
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

// Label, "=" (spaces around it allowed), value.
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

}  // namespace tarvel::description
