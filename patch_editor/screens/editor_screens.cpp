/*
 * Holds the editor screens' shared globals and soft key records, and the helpers that place
 * headers and input areas from the firmware's screen metrics and turn description texts into wide
 * text.
 */
#include "patch_editor/screens/editor_screens.h"

#include "patch_editor/model/conversions.h"

namespace tarvel {

int isRunScanerNeed = 1;
int isSubMenuNeed = 0;
int S_ICONS[3];
fw::WideText* ews = nullptr;
int PATH_TYPE = 0;
char ED_HDR_BODY[kNameSize];
// Null means no item is in hand; the chooser's option item casts a non-null value to
// SelectFileData and uses its mask only when non-empty.
void* sfItemTemp = nullptr;

namespace {
// The casts stand in the initialisers themselves, where the compiler takes a text's address as a constant and the
// records are static data; a helper call would need code run before `main` to fill them.

const fw::SoftKey menu_keys[] = {{fw::kSoftLeftMenu, 0, reinterpret_cast<fw::word>("Options")},
                                 {fw::kSoftRightMenu, 0, reinterpret_cast<fw::word>("On/Off")},
                                 {fw::kSoftMiddleMenu, 0, fw::kPictureAction}};
const fw::SoftKey option_keys[] = {{fw::kSoftLeftMenu, 0, reinterpret_cast<fw::word>("Select")},
                                   {fw::kSoftRightMenu, 0, reinterpret_cast<fw::word>("Back")},
                                   {fw::kSoftMiddleMenu, 0, fw::kPictureAction}};
}  // namespace

const fw::SoftKeyTable menu_softkeys = {menu_keys, 3};
const fw::SoftKeyTable option_softkeys = {option_keys, 3};
const fw::SoftKey sk_ok = {fw::kSoftOk, 0, reinterpret_cast<fw::word>("OK")};
const fw::SoftKey sk_back = {fw::kSoftBack, 0, reinterpret_cast<fw::word>("Back")};
const fw::SoftKey sk_close = {fw::kSoftBack, 0, reinterpret_cast<fw::word>("Close")};
// Backup and restore share the OK key code and differ only in label.
const fw::SoftKey sk_backup = {fw::kSoftOk, 0, reinterpret_cast<fw::word>("Backup Configs")};
const fw::SoftKey sk_restore = {fw::kSoftOk, 0, reinterpret_cast<fw::word>("Restore Configs")};

void setHeaderArea(fw::Header& header) {
  // Corners are inclusive: a 132-pixel screen with 16-pixel headers gives {0, 0, 131, 15}.
  header.area = {0, 0, static_cast<std::int16_t>(fw::screen_width() - 1),
                 static_cast<std::int16_t>(fw::header_height() - 1)};
}

void setInputArea(fw::InputDesc& desc) {
  // The top skips one row below the header's last row; the bottom stops one row above the soft
  // keys.
  desc.area = {0, static_cast<std::int16_t>(fw::header_height() + 1), static_cast<std::int16_t>(fw::screen_width() - 1),
               static_cast<std::int16_t>(fw::screen_height() - fw::softkey_height() - 1)};
}

void displayText(fw::WideText* ws, const char* t) {
  // The text's own notation decides the decoding.
  if (isUniFormat(t))
    uniFormatString2ws(ws, t);
  else
    fw::wsprintf(ws, "%t", t);
}

}  // namespace tarvel
