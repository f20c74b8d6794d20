// The settings files: one byte image per patch in the editor's folder, named by the patch's identifier, with the
// on/off byte at offset 0 and each item's value at its position.
#pragma once

#include <cstdint>

#include "patch_editor/model/catalogue.h"

namespace tarvel {

// The image of one settings file; the phone's patches read at most this many bytes.
constexpr int kSettingsImageSize = 2048;

// Allocated by the editor's start (2048 bytes) and shared by every read and write.
extern std::uint8_t* ptc_buf;
extern std::int32_t ptcfilesize;
// The editor's task id, closed when the catalogue cannot be rebuilt.
extern int MAIN_CSM_ID;

// "%08s" of the identifier and ".ptc": short identifiers are padded with "0" on the left, by every operation that
// names a settings file. `out` holds at least 32 bytes.
void settingsFileName(char* out, const PatchConfig* patch);
// The settings file's full path; `out` holds kPathSize bytes.
void settingsPath(char* out, const PatchConfig* patch);

void initPatchConfig(PatchConfig* patch);
void initPatchItem(PatchItem* first);
// 1 when written, -1 when the file could not be written (the old file then stays as it was).
int savePatchConfig(PatchConfig* patch);
void saveAllConfig();
void fillItemDataToBuf(PatchItem* first);
int getPtcSize(PatchItem* first);
PatchItem* findNextBposItem(PatchItem* first, std::int32_t position);
PatchItem* getTheSameBPosCheckBox(PatchItem* first, std::int32_t position, std::int32_t bit, int exact);

void deleteThis();
// Deletes the settings files that no patch of the catalogue uses; returns how many.
int delUnusedConfig();
void deleteAllConfig();

// The catalogue could not be rebuilt (a result of readConfig): "Reload Config Error!", or the pop-up of memory
// running out, and the editor closes.
void rebuildFailed(int result);
// The pop-up that refuses an action for lack of memory.
void noMemoryError();

}  // namespace tarvel
