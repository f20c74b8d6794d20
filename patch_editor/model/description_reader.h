// The reader of the description file: every patch, its header, its items, choice lists, templates and submenus.
#pragma once

#include "patch_editor/model/catalogue.h"

namespace tarvel {

// The text of the description file while it is read, zero-terminated; null between reads. Read whole, however
// long the file is: a cut in the middle of a block would lose or garble the patches after it.
extern char* cfg_buf;

// What a read of the description gives. Without memory for all of it nothing of it stays: a catalogue read in
// part would show patches as if they were all, and write their settings files from it.
constexpr int kLoaded = 1;
constexpr int kNoDescription = 0;  // missing, empty or not read whole
constexpr int kNoMemory = -1;

// Reads the description file into cfg_buf.
int loadConfig();
// Flag 0: load and read the whole description into the catalogue, sorted by name (without memory the catalogue is
// left empty). Flag 1: read the patch whose header block starts at `pos` in cfg_buf into a new record outside the
// chain, returned in `single`.
int readConfig(int flag, const char* pos = nullptr, PatchConfig** single = nullptr);
// The description, then every patch's settings file.
int getAllPatchData();
// Rebuilds one patch from the description in place: description defaults and onOff 0x7F. kLoaded when rebuilt;
// otherwise the patch is unchanged (kNoDescription also when its header is gone).
int reloadThisPatch(PatchConfig* patch);

}  // namespace tarvel
