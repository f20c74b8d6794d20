// What the editor's screens share: their globals, soft key tables and headers, the display rule for description
// texts, and the entry points each screen offers the others.
#pragma once

#include "frame/services.h"
#include "frame/services_screens.h"
#include "patch_editor/model/catalogue.h"

namespace fw {
// Starts the firmware's patch scanner, which applies the settings files.
inline void run_patch_scanner() { call<0xBE>(); }
}  // namespace fw

namespace tarvel {

// Close codes of the editor's screens: "OK" and "Back"/"Close".
constexpr int kCloseOk = 1;
constexpr int kCloseBack = 255;

extern int isRunScanerNeed;
extern int isSubMenuNeed;
extern int S_ICONS[3];
extern fw::WideText* ews;
extern int PATH_TYPE;  // 0 backup, 1 restore
extern char ED_HDR_BODY[kNameSize];
extern void* sfItemTemp;

// Soft key tables: the patch list's ("Options", "On/Off") and the option menu's ("Select", "Back").
extern const fw::SoftKeyTable menu_softkeys;
extern const fw::SoftKeyTable option_softkeys;
extern const fw::SoftKey sk_ok, sk_back, sk_close, sk_backup, sk_restore;

// A header across the top of the screen, as wide as the screen and as high as the firmware's headers.
void setHeaderArea(fw::Header& header);
// The input screens' area: below the header, above the soft keys.
void setInputArea(fw::InputDesc& desc);
// A description text into a wide text: decoded when it is written in the Unicode notation, else as 8-bit text.
void displayText(fw::WideText* ws, const char* text);

// Part of the patch list and its menus.
int createMainMenu();
int createProfileOnoffMenu();
// The item editor of the level on top of the level stack: its screen id, 0 when there is nothing to edit.
int createEditGui();
void pathInputDlg();
// The pickers: the result goes into the item when the user accepts.
void EditPostionGUI(std::int16_t* x, std::int16_t* y, int width, int height);
void EditColors(std::uint8_t* colour);
// The chooser over the disks, writing the chosen path into the editor's focused value line.
int open_select_file_gui(fw::Gui* editor, const char* mask, int files);
// What a picker or the chooser holds while it is open. The exit releases it: a screen still open when the editor
// ends goes with the image, and nobody destroys it.
void releaseOpenPicker();
void releaseOpenChooser();
// Chooser item procedures of the editor's option menu.
void on_sfec(fw::OptionItemEvent* event);
void on_sdec(fw::OptionItemEvent* event);

}  // namespace tarvel
