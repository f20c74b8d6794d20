// Where the editor's files lie on the phone.
#pragma once

namespace tarvel {

constexpr const char* kPatchesFolder = "0:\\Misc\\Patches\\";
// The folder of the description file and of the settings files.
constexpr const char* kEditorFolder = "0:\\Misc\\Patches\\ptc\\";
constexpr const char* kDescriptionPath = "0:\\Misc\\Patches\\ptc\\configs.txt";
constexpr const char* kSettingsMask = "0:\\Misc\\Patches\\ptc\\*.ptc";
// Path buffers hold 127 characters and a zero, as the path input screen does.
constexpr int kPathSize = 128;

}  // namespace tarvel
