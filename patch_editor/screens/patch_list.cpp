// Tarvel's start, its task, and the patch list with the menus reached from it: options, profiles, info, about.
// The task's message handler is the conductor: each time the patch list or an item editor closes, it decides
// from the level stack which of them to open next.
#include "frame/resident.h"
#include "patch_editor/model/description_reader.h"
#include "patch_editor/model/paths.h"
#include "patch_editor/model/stored_settings.h"
#include "patch_editor/screens/editor_screens.h"
#include "patch_editor/screens/visit_snapshot.h"

namespace tarvel {

namespace {

constexpr int kMsgScreenClosed = 152;
constexpr int kCurrentScreenWord = fw::kInstanceWords;  // the task's own word after the firmware's part
constexpr int kProfiles = 7;                             // sound profiles 0 to 6 have a bit of the on/off byte
constexpr int kWorkTextSize = 512;
constexpr int kMenuTextSize = 128;
constexpr int kErrorTextSize = 16;
constexpr int kScratchWords = 11;  // the 44-byte scratch area task creation wants

const char kTaskName[] = "Tarvel.elf";

void saveAndFreeAll();
// Tarvel's last procedure: saves and frees its data, then frees the image from the frame's own last step.
void queueKiller() { fw::queue(frame::KillerAfter, fw::code(saveAndFreeAll), 0); }

fw::Header main_header = {{0, 0, 0, 0}, 0, kTaskName};
fw::Header option_header = {{0, 0, 0, 0}, 0, "Options"};
fw::Header profile_header = {{0, 0, 0, 0}, 0, "Profile"};
fw::Header info_header = {{0, 0, 0, 0}, 0, "Info"};

int& currentScreen(void* task) { return *reinterpret_cast<int*>(&static_cast<fw::word*>(task)[kCurrentScreenWord]); }

// Writes the item's text and icon the way every list of this screen does.
void setMenuItem(fw::Gui* gui, int n, fw::word record, fw::WideText* text, int icon) {
  fw::menu_item_icons(record, S_ICONS);
  fw::menu_item_text(record, text, n);
  fw::menu_item_icon(gui, n, icon);
}

void errorItem(fw::Gui* gui, int n, fw::word record) {
  fw::WideText* text = fw::menu_item_ws(record, kErrorTextSize);
  fw::wsprintf(text, "%t", "Error!");
  setMenuItem(gui, n, record, text, 2);
}

void focusGained(fw::Gui*, int event) {
  if (event == fw::kEventFocus) fw::on_focus_gained();
}

/* ---- patch list */

void menu_iconhndl(fw::Gui* gui, int n) {
  const fw::word record = fw::menu_item(gui, n);
  PatchConfig* patch = getPatchConfigItem(n);
  if (!patch) return errorItem(gui, n, record);
  fw::WideText* text = fw::menu_item_ws(record, kMenuTextSize);
  displayText(text, patch->info->name);
  setMenuItem(gui, n, record, text, getPatchOnOff(patch, kMainSwitchBit));
}

void show_option_menu();

int menu_onkey(fw::Gui* gui, fw::GuiMessage* message) {
  PTCFG_CUR = fw::menu_cursor(gui);
  if (message->event != fw::kKeyPressed) return 0;
  PatchConfig* patch = getPatchConfigItem(PTCFG_CUR);
  switch (message->key) {
    case fw::kKeyLeftSoft:
      show_option_menu();
      return 0;
    case fw::kKeyRightSoft:
      if (patch) {
        setPatchOnOff(patch, kMainSwitchBit);
        fw::menu_item_icon(gui, PTCFG_CUR, getPatchOnOff(patch, kMainSwitchBit));
        fw::redraw();
      }
      return -1;
    case fw::kKeyRed:
      fw::close_task(MAIN_CSM_ID);
      return 0;
    case fw::kKeyEnter:
      if (!patch) return 0;
      if (!patch->root.items) {
        createProfileOnoffMenu();
        return 0;
      }
      // Entering takes the level's frame and the values to take back on "Close"; without memory for both the
      // patch is not entered.
      if (!pushToItemStack(&patch->root)) {
        noMemoryError();
        return -1;
      }
      updateStackPtcfg(patch);
      if (!takeVisitSnapshot(patch)) {
        popItemStack();
        noMemoryError();
        return -1;
      }
      isSubMenuNeed = 1;
      return 1;
    default:
      return 0;
  }
}

const fw::MenuDesc main_menu = {fw::kMenuFlags, menu_onkey, focusGained, &menu_softkeys, fw::kMenuDynamic,
                                menu_iconhndl,  nullptr,    nullptr,     0};

/* ---- option menu */

void closeOptions() { fw::close_top(1); }

void menu_profile(fw::Gui*) {
  closeOptions();
  createProfileOnoffMenu();
}
void showPatchInfo();
void menu_info(fw::Gui*) {
  closeOptions();
  showPatchInfo();
}
void menu_del_this(fw::Gui*) {
  closeOptions();
  deleteThis();
}
void menu_del_unused(fw::Gui*) {
  closeOptions();
  delUnusedConfig();
}
void menu_del_all(fw::Gui*) {
  closeOptions();
  deleteAllConfig();
}
void menu_backup(fw::Gui*) {
  closeOptions();
  PATH_TYPE = 0;
  pathInputDlg();
}
void menu_restore(fw::Gui*) {
  closeOptions();
  PATH_TYPE = 1;
  pathInputDlg();
}
void menu_about(fw::Gui*) {
  closeOptions();
  fw::show_msg(0, "Tarvel.elf\nWritten by the Tarvel team\nWith thanks to the authors of the settings editor it follows");
}
void menu_quit_without_rs(fw::Gui*) {
  closeOptions();
  isRunScanerNeed = 0;
  fw::close_task(MAIN_CSM_ID);
}
void menu_exit(fw::Gui*) {
  closeOptions();
  fw::close_task(MAIN_CSM_ID);
}

// The 9-item menu is the 10-item one without its first entry.
const fw::MenuItem option_items[] = {
    {0, "Profile"},           {0, "Info"},           {0, "Clear This Config"}, {0, "Clear Unused Configs"},
    {0, "Clear All Configs"}, {0, "Backup Configs"}, {0, "Restore Configs"},   {0, "About..."},
    {0, "Quit Without RunScaner"}, {0, "Quit"}};
const fw::ItemProc option_procs[] = {menu_profile, menu_info,    menu_del_this, menu_del_unused,      menu_del_all,
                                     menu_backup,  menu_restore, menu_about,    menu_quit_without_rs, menu_exit};
constexpr int kOptionItems = sizeof option_items / sizeof option_items[0];

const fw::MenuDesc option_menu = {fw::kMenuFlags, nullptr,      focusGained,  &option_softkeys, fw::kMenuStatic,
                                  nullptr,        option_items, option_procs, kOptionItems};
const fw::MenuDesc option_menu_np = {fw::kMenuFlags,   nullptr,          focusGained,
                                     &option_softkeys, fw::kMenuStatic,  nullptr,
                                     option_items + 1, option_procs + 1, kOptionItems - 1};

void show_option_menu() {
  setHeaderArea(option_header);
  PatchConfig* patch = getPatchConfigItem(PTCFG_CUR);
  if (!patch) return;
  const fw::MenuDesc& menu = patch->noProfile ? option_menu_np : option_menu;
  fw::create_menu(&menu, &option_header, 0, static_cast<int>(menu.count), nullptr);
}

/* ---- profile menu */

const fw::SoftKey profile_keys[] = {{fw::kSoftLeftMenu, 0, reinterpret_cast<fw::word>("OK")},
                                    {fw::kSoftRightMenu, 0, reinterpret_cast<fw::word>("On/Off")},
                                    {fw::kSoftMiddleMenu, 0, fw::kPictureAction}};
const fw::SoftKeyTable profile_softkeys = {profile_keys, 3};

void profile_menu_iconhndl(fw::Gui* gui, int n) {
  const fw::word record = fw::menu_item(gui, n);
  PatchConfig* patch = getPatchConfigItem(PTCFG_CUR);
  if (!patch) return errorItem(gui, n, record);
  fw::WideText* text = fw::menu_item_ws(record, kMenuTextSize);
  fw::profile_name(n, text, 0);
  setMenuItem(gui, n, record, text, getPatchOnOff(patch, n));
}

int profile_menu_onkey(fw::Gui* gui, fw::GuiMessage* message) {
  if (message->event != fw::kKeyPressed) return 0;
  const int n = fw::menu_cursor(gui);
  switch (message->key) {
    case fw::kKeyLeftSoft:
      return 1;
    case fw::kKeyRightSoft:
    case fw::kKeyEnter:
      if (PatchConfig* patch = getPatchConfigItem(PTCFG_CUR)) {
        setPatchOnOff(patch, n);
        fw::menu_item_icon(gui, n, getPatchOnOff(patch, n));
        fw::redraw();
      }
      return -1;
    default:
      return 0;
  }
}

const fw::MenuDesc profile_menu = {fw::kMenuFlags,        profile_menu_onkey, focusGained, &profile_softkeys,
                                   fw::kMenuDynamic,      profile_menu_iconhndl, nullptr,   nullptr,
                                   0};

/* ---- info screen */

int infoOnKey(fw::Gui*, fw::GuiMessage* message) {
  if (message->softkey == fw::kSoftOk) return 1;
  if (message->softkey == fw::kSoftBack) return 255;
  return 0;
}
void infoGHook(fw::Gui* gui, int event) {
  if (event == fw::kEventCreated) fw::set_focus(gui, 0);
}
void info_locret() {}

fw::InputDesc INFO_DESC = {1, infoOnKey, infoGHook, info_locret, &option_softkeys, {0, 0, 0, 0},
                                 {7, 100, 101, 0, 0, 0x40000000, 0}};

void showPatchInfo() {
  PatchConfig* patch = getPatchConfigItem(PTCFG_CUR);
  if (!patch) return;
  constexpr int kLineLength = 256;
  fw::WideText* line = fw::alloc_ws(256);
  fw::WideText* value = line ? fw::alloc_ws(200) : nullptr;
  if (!value) {
    if (line) fw::free_ws(line);
    return noMemoryError();
  }
  fw::LineQueue queue;
  fw::LineRecord record;
  fw::lines_new(&queue);
  fw::line_prepare(&record);
  // Label and value joined without a space; the value by the display rule when the description decides it.
  auto add = [&](const char* label, const char* text, bool display_rule) {
    if (display_rule) {
      displayText(value, text);
      fw::wsprintf(line, "%t%w", label, value);
    } else {
      fw::wsprintf(line, "%t%t", label, text);
    }
    fw::line_set(&record, 0, 0x40, line, kLineLength);
    fw::lines_add(&queue, &record);
  };
  const PatchInfo& info = *patch->info;
  add("Name:", info.name, true);
  add("Author:", info.author, false);
  add("ID:", info.id, false);
  add("Version:", info.version, false);
  if (info.otherInfo) add("Other Info:", info.otherInfo, true);
  setHeaderArea(info_header);
  setInputArea(INFO_DESC);
  fw::create_input(&INFO_DESC, &info_header, &queue, 1, 0);
  fw::free_ws(line);
  fw::free_ws(value);
}

/* ---- task */

void maincsm_oncreate(void* task) { currentScreen(task) = createMainMenu(); }

int maincsm_onmessage(void* task, fw::Message* message) {
  if (message->number != kMsgScreenClosed || static_cast<int>(message->data0) != currentScreen(task)) return 1;
  const int code = static_cast<int>(message->data1);
  PatchConfig* visited = editItemList ? editItemList->patch : nullptr;
  // The root level of a visit closes when no new level was pushed and only the root's frame is left.
  const bool visit_ends = visited && !isSubMenuNeed && !editItemList->outer;
  const bool confirmed = visit_ends && code == kCloseOk;
  if (visited) {
    // Every close of the patch's screens sets what the exit writes: entering it closes the list with "OK", so an
    // exit during the visit writes the values typed so far. What an earlier visit confirmed stays to be written.
    visited->changed = code == kCloseOk || visitStartedChanged() ? 1 : 0;
  }
  if (visit_ends) {
    // "Close" takes back the values of this visit.
    if (confirmed)
      dropVisitSnapshot();
    else
      restoreVisitSnapshot();
  }
  if (!isSubMenuNeed) popItemStack();
  currentScreen(task) = createEditGui();
  if (!currentScreen(task)) {
    PatchConfig* patch = getPatchConfigItem(PTCFG_CUR);
    if (patch && confirmed && !getPatchOnOff(patch, kMainSwitchBit)) setPatchOnOff(patch, kMainSwitchBit);
    currentScreen(task) = createMainMenu();
  }
  if (!currentScreen(task)) frame::close_instance(task);
  return 1;
}

void maincsm_onclose(void*) { queueKiller(); }

const fw::TaskDescriptor MAINCSM = frame::descriptor(maincsm_onmessage, maincsm_oncreate, maincsm_onclose, 1);

void saveAndFreeAll() {
  saveAllConfig();
  if (ptc_buf) fw::mfree(ptc_buf);
  ptc_buf = nullptr;
  freeCatalogue();
  dropVisitSnapshot();
  while (editItemList) popItemStack();
  releaseOpenPicker();
  releaseOpenChooser();
  if (ews) fw::free_ws(ews);
  ews = nullptr;
  if (isRunScanerNeed) fw::run_patch_scanner();
}

}  // namespace

int createMainMenu() {
  setHeaderArea(main_header);
  return fw::create_menu(&main_menu, &main_header, PTCFG_CUR, patch_n, nullptr);
}

int createProfileOnoffMenu() {
  setHeaderArea(profile_header);
  return fw::create_menu(&profile_menu, &profile_header, 0, kProfiles, nullptr);
}

}  // namespace tarvel

FRAME_MAIN(const char*, const char*) {
  using namespace tarvel;
  S_ICONS[0] = fw::picture_of(fw::kCharOff);
  S_ICONS[1] = fw::picture_of(fw::kCharOn);
  S_ICONS[2] = 0;
  ptc_buf = static_cast<std::uint8_t*>(fw::malloc(kSettingsImageSize));
  ews = ptc_buf ? fw::alloc_ws(kWorkTextSize) : nullptr;
  const int loaded = ews ? getAllPatchData() : kNoMemory;
  if (loaded != kLoaded) {
    // Ending without a word would look like a phone that ignored the start. The catalogue is empty here, so the
    // exit writes no settings file.
    if (loaded == kNoMemory) {
      noMemoryError();
    } else {
      char message[64 + kPathSize];
      fw::strcpy(message, "No patch description: ");
      fw::strcpy(message + fw::strlen(message), kDescriptionPath);
      fw::show_msg(1, message);
    }
    queueKiller();
    return 0;
  }
  frame::UpdateCSMname(MAINCSM, kTaskName);
  fw::lock_sched();
  fw::word scratch[kScratchWords] = {};
  MAIN_CSM_ID = fw::create_task(&MAINCSM, scratch, 0);
  fw::unlock_sched();
  return 0;
}
