#include "patch_editor/model/tests/model_fixture.h"
