// The values of a patch as they were when the user entered it, so that leaving it with "Close" takes back what
// that visit changed, while values confirmed with "OK" on an earlier visit stay to be written at exit.
#pragma once

#include "patch_editor/model/catalogue.h"

namespace tarvel {

void takeVisitSnapshot(PatchConfig* patch);
// Puts the values back as they were at the snapshot and drops it.
void restoreVisitSnapshot();
void dropVisitSnapshot();

}  // namespace tarvel
