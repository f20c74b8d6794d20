// The values of a patch as they were when the user entered it, so that leaving it with "Close" takes back what
// that visit changed, while values confirmed with "OK" on an earlier visit stay to be written at exit.
#pragma once

#include "patch_editor/model/catalogue.h"

namespace tarvel {

// 1, or 0 when there is no memory for it (then nothing is kept).
int takeVisitSnapshot(PatchConfig* patch);
// The patch's `changed` when the visit began: 1 when an earlier visit was confirmed with "OK".
int visitStartedChanged();
// Puts the values back as they were at the snapshot and drops it.
void restoreVisitSnapshot();
void dropVisitSnapshot();

}  // namespace tarvel
