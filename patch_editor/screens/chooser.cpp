// The file and folder chooser: a menu that lists one folder of the phone's disks at a time, walks up and down the
// tree and the list of disks, and writes the chosen entry's full path into the editor's focused value line.
#include "patch_editor/model/stored_settings.h"
#include "patch_editor/screens/editor_screens.h"

namespace tarvel {

namespace {

enum EntryType : std::int32_t { kUp = 0, kFolder = 1, kFile = 2 };

struct FLIST {
  FLIST* next;
  std::int32_t type;
  char* fullname;
  char* name;
};

struct ChooserContext {
  fw::Gui* editor;
  const char* mask;
  std::int32_t files;
};

constexpr int kTextSize = 128;       // a listed folder, a display name, a parent path: 127 characters and a zero
constexpr int kFullPathSize = 256;   // a path built while listing
constexpr int kDisks = 5;            // disks 0 to 4
constexpr int kItemText = 128;

FLIST* fltop = nullptr;
ChooserContext* open_context = nullptr;  // the chooser on the screen, until the firmware destroys it
char header[kTextSize];
const char back[] = "..";
const char kRoot[] = "ROOT";

// Folds a byte the way the chooser compares names: a byte with bit 0x40 set loses bit 0x20.
int fold(char c) {
  const int b = static_cast<unsigned char>(c);
  return b & 0x40 ? b & ~0x20 : b;
}

// Names compare byte by byte as unsigned numbers after folding; a name that begins another sorts first.
int strcmp_nocase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const int d = fold(*a) - fold(*b);
    if (d || !*a) return d;
  }
}

int length(const char* s) { return static_cast<int>(fw::strlen(s)); }

void copyCut(char* dst, const char* src, int size) {
  int n = 0;
  for (; src[n] && n < size - 1; ++n) dst[n] = src[n];
  dst[n] = 0;
}

/* ---- the list */

void freeEntries(FLIST* list) {
  while (list) {
    FLIST* next = list->next;
    fw::mfree(list);
    list = next;
  }
}

// Puts a listing in place of the one shown.
void replaceFList(FLIST* list) {
  fw::lock_sched();
  FLIST* old = fltop;
  fltop = list;
  fw::unlock_sched();
  freeEntries(old);
}

void Free_FLIST() { replaceFList(nullptr); }

// A listing is built apart from the one shown and replaces it only when whole: without memory for an entry the
// chooser stays on the folder it shows.
struct Listing {
  FLIST* entries = nullptr;
  int count = 0;
  bool noMemory = false;

  void add(const char* full_name, const char* name, int type);
  // The number of entries once it has replaced the one shown; -1 (and the pop-up) when memory ran out.
  int show();
};

// Inserts an entry in name order; null without memory.
FLIST* AddToFList(FLIST** list, const char* full_name, const char* name, int type) {
  const int path_length = length(full_name), name_length = length(name);
  auto* entry = static_cast<FLIST*>(fw::malloc(sizeof(FLIST) + path_length + 1 + name_length + 1));
  if (!entry) return nullptr;
  entry->type = type;
  entry->fullname = reinterpret_cast<char*>(entry + 1);
  entry->name = entry->fullname + path_length + 1;
  fw::strcpy(entry->fullname, full_name);
  fw::strcpy(entry->name, name);
  FLIST** at = list;
  while (*at && strcmp_nocase((*at)->name, name) < 0) at = &(*at)->next;
  entry->next = *at;
  *at = entry;
  return entry;
}

void Listing::add(const char* full_name, const char* name, int type) {
  if (noMemory) return;
  if (AddToFList(&entries, full_name, name, type))
    ++count;
  else
    noMemory = true;
}

int Listing::show() {
  if (noMemory) {
    freeEntries(entries);
    noMemoryError();
    return -1;
  }
  replaceFList(entries);
  return count;
}

// Position n counts the ".." entry first, then folders and disks, then files.
FLIST* FindFLISTtByN(int n) {
  for (int type = kUp; type <= kFile; ++type)
    for (FLIST* entry = fltop; entry; entry = entry->next)
      if (entry->type == type && n-- == 0) return entry;
  return nullptr;
}

int CreateRootMenu() {
  Listing listing;
  for (int disk = 0; disk < kDisks; ++disk) {
    const char root[] = {static_cast<char>('0' + disk), ':', '\\', 0};
    unsigned err = 0;
    if (fw::isdir(root, &err)) listing.add(root, root, kFolder);
  }
  const int count = listing.show();
  if (count >= 0) fw::strcpy(header, "Root");
  return count;
}

// The part of a name from its first "."; the whole name's end when it has none.
const char* extension(const char* name) {
  const char* dot = fw::strchr(name, '.');
  return dot ? dot : name + length(name);
}

int FindFiles(const char* folder_path, const char* mask, int files) {
  char folder[kTextSize];
  copyCut(folder, folder_path, kTextSize);
  Listing listing;
  // The parent: the folder cut after its last "\" that is not its final character.
  char parent[kTextSize];
  int cut = -1;
  for (int i = 0; folder[i] && folder[i + 1]; ++i)
    if (folder[i] == '\\') cut = i;
  if (cut < 0) {
    fw::strcpy(parent, kRoot);
  } else {
    copyCut(parent, folder, cut + 2);
  }
  listing.add(parent, back, kUp);
  const char* mask_text = mask ? fw::strchr(mask, '.') : nullptr;

  char pattern[kFullPathSize];
  copyCut(pattern, folder, kFullPathSize - 1);
  fw::strcpy(pattern + length(pattern), "*");
  fw::DirEntry de;
  unsigned err = 0;
  if (fw::find_first(&de, pattern, &err)) {
    do {
      char full[kFullPathSize];
      const int folder_length = length(de.folder_name);
      if (folder_length + 1 + length(de.file_name) + 2 > kFullPathSize) continue;
      fw::strcpy(full, de.folder_name);
      // A disk's root may be reported with its closing "\" already.
      if (!folder_length || de.folder_name[folder_length - 1] != '\\') fw::strcpy(full + length(full), "\\");
      fw::strcpy(full + length(full), de.file_name);
      if (de.file_attr & fw::kAttrFolder) {
        fw::strcpy(full + length(full), "\\");
        char name[kTextSize];
        name[0] = '\\';
        copyCut(name + 1, de.file_name, kTextSize - 1);
        listing.add(full, name, kFolder);
      } else if (files) {
        if (mask_text && strcmp_nocase(extension(de.file_name), mask_text) != 0) continue;
        listing.add(full, de.file_name, kFile);
      }
    } while (!listing.noMemory && fw::find_next(&de, &err));
  }
  fw::find_close(&de, &err);
  const int count = listing.show();
  if (count >= 0) copyCut(header, folder, kTextSize);
  return count;
}

/* ---- the menu */

// False (with the pop-up) when there is no memory for the path's text: the chooser then stays open.
bool SavePath(fw::Gui* editor, const FLIST* entry) {
  const fw::LineView* view = fw::focused_line_view(editor);
  if (!view) return true;
  const int max = static_cast<int>(view->max_length);
  fw::WideText* text = fw::alloc_ws(max > 0 ? max : 1);
  if (!text) {
    noMemoryError();
    return false;
  }
  fw::str_2ws(text, entry->fullname, max);
  fw::set_line_text(editor, fw::focused_line(editor), text);
  fw::free_ws(text);
  return true;
}

void filelist_menu_iconhndl(fw::Gui* gui, int n) {
  const fw::word record = fw::menu_item(gui, n);
  fw::WideText* text = fw::menu_item_ws(record, kItemText);
  const FLIST* entry = FindFLISTtByN(n);
  if (!entry) {
    fw::wsprintf(text, "%t", "\xce\xf8\xe8\xe1\xea\xe0");  // "Ошибка" in code page 1251
  } else {
    fw::str_2ws(text, entry->name, kItemText - 2);
    if (entry->type != kFile && text->body[0] + 2 <= text->capacity) {
      // A text-attribute code and its parameter set folders, disks and ".." apart from files.
      for (int i = text->body[0]; i >= 1; --i) text->body[i + 2] = text->body[i];
      text->body[1] = 0xE008;
      text->body[2] = 0x0002;
      text->body[0] = static_cast<std::uint16_t>(text->body[0] + 2);
    }
  }
  fw::menu_item_text(record, text, n);
}

void relist(fw::Gui* gui, int count) {
  fw::menu_set_count(gui, count);
  fw::menu_set_cursor(gui, 0);
  fw::menu_redraw(gui);
}

int filelist_menu_onkey(fw::Gui* gui, fw::GuiMessage* message) {
  auto* context = static_cast<ChooserContext*>(fw::menu_user(gui));
  FLIST* entry = FindFLISTtByN(fw::menu_cursor(gui));
  if (message->softkey == fw::kSoftMiddleMenu) {
    if (!entry) return -1;
    if (entry->type == kFile) return SavePath(context->editor, entry) ? 1 : -1;
    const bool root = entry->type == kUp && strcmp_nocase(entry->fullname, kRoot) == 0;
    char folder[kTextSize];
    copyCut(folder, entry->fullname, kTextSize);
    const int count = root ? CreateRootMenu() : FindFiles(folder, context->mask, context->files);
    if (count >= 0) relist(gui, count);
    return -1;
  }
  if (message->softkey == fw::kSoftLeftMenu) {
    if (!entry || entry->type == kUp) return -1;
    return SavePath(context->editor, entry) ? 1 : -1;
  }
  return 0;
}

void filelist_menu_ghook(fw::Gui* gui, int event) {
  if (event == fw::kEventDestroyed) {
    Free_FLIST();
    fw::mfree(fw::menu_user(gui));
    open_context = nullptr;
  }
  if (event == fw::kEventFocus) fw::on_focus_gained();
}

const fw::SoftKey fmenusoftkeys[] = {{fw::kSoftLeftMenu, 0, reinterpret_cast<fw::word>(u8"选择")},
                                     {fw::kSoftRightMenu, 0, reinterpret_cast<fw::word>(u8"关闭")},
                                     {fw::kSoftMiddleMenu, 0, reinterpret_cast<fw::word>("+")}};
const fw::SoftKeyTable fmenu_skt = {fmenusoftkeys, 3};
const fw::MenuDesc filelist_STRUCT = {fw::kMenuFlags,   filelist_menu_onkey,    filelist_menu_ghook, &fmenu_skt,
                                      fw::kMenuDynamic, filelist_menu_iconhndl, nullptr,             nullptr,
                                      0};
fw::Header filelist_HDR = {{0, 0, 0, 0}, 0, header};

}  // namespace

int open_select_file_gui(fw::Gui* editor, const char* mask, int files) {
  auto* context = static_cast<ChooserContext*>(fw::malloc(sizeof(ChooserContext)));
  if (!context) return 0;
  context->editor = editor;
  context->mask = mask;
  context->files = files;
  open_context = context;
  char path[kTextSize] = {};
  if (const fw::LineView* view = fw::focused_line_view(editor)) fw::ws_2str(view->text, path, kTextSize - 1);
  int cut = -1;
  for (int i = 0; path[i] && path[i + 1]; ++i)
    if (path[i] == '\\') cut = i;
  int count;
  if (cut < 0) {
    count = CreateRootMenu();
  } else {
    path[cut + 1] = 0;
    count = FindFiles(path, mask, files);
  }
  if (count < 0) {
    fw::mfree(context);
    open_context = nullptr;
    return 0;
  }
  setHeaderArea(filelist_HDR);
  return fw::create_menu(&filelist_STRUCT, &filelist_HDR, 0, count, context);
}

void releaseOpenChooser() {
  Free_FLIST();
  if (open_context) fw::mfree(open_context);
  open_context = nullptr;
}

namespace {

// The option menu's one item on a file or folder line: its text, then the chooser when it is picked.
void onSelectItem(fw::OptionItemEvent* event, const char* text, bool files) {
  if (event->item != 0) return;
  if (event->kind == 0) {
    fw::wsprintf(event->text, "%t", text);
    return;
  }
  if (event->kind != 1) return;
  auto* editor = static_cast<fw::Gui*>(event->user);
  const char* mask = nullptr;
  if (files && sfItemTemp) {
    const char* item_mask = static_cast<const SelectFileData*>(sfItemTemp)->mask;
    if (item_mask[0]) mask = item_mask;
  }
  open_select_file_gui(editor, mask, files ? 1 : 0);
}

}  // namespace

void on_sfec(fw::OptionItemEvent* event) { onSelectItem(event, "Select File", true); }
void on_sdec(fw::OptionItemEvent* event) { onSelectItem(event, "Select Folder", false); }

}  // namespace tarvel
