// The path input screen: the folder a backup goes into or a restore comes from, typed or picked.
#include "patch_editor/model/backup.h"
#include "patch_editor/model/paths.h"
#include "patch_editor/model/stored_settings.h"
#include "patch_editor/screens/editor_screens.h"

namespace tarvel {

namespace {

constexpr int kPathLine = 2;
constexpr int kWorkText = 128;

fw::Header PATH_INPUT_HDR = {{0, 0, 0, 0}, 0, "Enter Folder Path"};

// On the OK soft key, reads the typed path into a zeroed buffer, restores from it or backs up to
// it according to PATH_TYPE, and returns 1. Enter opens the option menu and returns -1. Every
// other key returns 0.
int pathInputOnKey(fw::Gui* gui, fw::GuiMessage* message) {
  if (message->softkey == fw::kSoftOk) {
    char folder[kPathSize] = {};
    // At most kPathSize - 1 characters are copied, so the zeroed last byte always ends the string.
    // Without a line view the folder stays all zeros.
    if (const fw::LineView* view = fw::line_view(gui, kPathLine)) fw::ws_2str(view->text, folder, kPathSize - 1);
    if (PATH_TYPE)
      configRestore(folder);
    else
      configBackUp(folder);
    return 1;
  }
  if (message->event == fw::kKeyPressed && message->key == fw::kKeyEnter) {
    fw::option_menu(gui, on_sdec, gui);
    return -1;
  }
  return 0;
}

void pathInputGHook(fw::Gui* gui, int event) {
  if (event == fw::kEventFocus) fw::on_focus_gained();
  // On each redraw the left soft key is set again, to restore or backup according to PATH_TYPE.
  if (event == fw::kEventRedraw) fw::set_softkey(gui, PATH_TYPE ? &sk_restore : &sk_backup, fw::kSlotLeft);
}

void path_locret() {}

fw::InputDesc PATH_INPUT_DESC = {1, pathInputOnKey, pathInputGHook, path_locret, &option_softkeys, {0, 0, 0, 0},
                                 {7, 100, 101, 0, 0, 0x40000000, 0}};

}  // namespace

// Builds two lines: a label, then the editable path. A restore starts from kPatchesFolder, and a
// backup from a folder named after today's date. One wide buffer serves both lines and is freed
// once create_input returns.
void pathInputDlg() {
  fw::WideText* work = fw::alloc_ws(kWorkText);
  // Without memory the pop-up is shown and no screen opens.
  if (!work) return noMemoryError();
  fw::LineQueue queue;
  fw::LineRecord line;
  fw::lines_new(&queue);
  fw::line_prepare(&line);
  const char* label = PATH_TYPE ? "Restore Path:" : "Backup Path:";
  fw::wsprintf(work, "%t", label);
  // The length given is the label's byte count.
  fw::line_set(&line, fw::kLineLabel, 0x40, work, static_cast<int>(fw::strlen(label)));
  fw::lines_add(&queue, &line);
  if (PATH_TYPE) {
    fw::str_2ws(work, kPatchesFolder, kPathSize - 1);
  } else {
    fw::Date date;
    fw::Time time;
    fw::get_date_time(&date, &time);
    char folder[kPathSize];
    defaultBackupFolder(folder, static_cast<int>(date.year), date.month, date.day);
    fw::str_2ws(work, folder, kPathSize - 1);
  }
  fw::line_set(&line, fw::kLinePath, 0x40, work, kPathSize);
  fw::lines_add(&queue, &line);
  setHeaderArea(PATH_INPUT_HDR);
  setInputArea(PATH_INPUT_DESC);
  fw::create_input(&PATH_INPUT_DESC, &PATH_INPUT_HDR, &queue, 1, 0);
  fw::free_ws(work);
}

}  // namespace tarvel
