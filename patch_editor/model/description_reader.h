// The reader of the description file: every patch, its header, its items, choice lists, templates and submenus.
#pragma once

#include "patch_editor/model/catalogue.h"

namespace tarvel {

// The text of the description file while it is read, zero-terminated; null between reads. Read whole, however
// long the file is: a cut in the middle of a block would lose or garble the patches after it.
extern char* cfg_buf;

// Reads the description file into cfg_buf: 1, or 0 when it is missing, empty or not read whole.
int loadConfig();
// Flag 0: load and read the whole description into the catalogue, sorted by name. Flag 1: read the patch whose
// header block starts at `pos` in cfg_buf into a new record outside the chain, returned in `single`.
// 1 on success, 0 when the description could not be loaded.
int readConfig(int flag, const char* pos = nullptr, PatchConfig** single = nullptr);
// The description, then every patch's settings file; 1, or 0 when the description was not read.
int getAllPatchData();
// Rebuilds one patch from the description in place: description defaults and onOff 0x7F.
void reloadThisPatch(PatchConfig* patch);

}  // namespace tarvel
