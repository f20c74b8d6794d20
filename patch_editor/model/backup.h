// Backup of the settings files into a folder the user names, and their restore from one.
#pragma once

namespace tarvel {

// The default backup folder for a date: "0:\Misc\Patches\ptc_YYYYMMDD\". `out` holds kPathSize bytes.
void defaultBackupFolder(char* out, int year, int month, int day);

// Copies every settings file into the folder (made if missing). 1 when every file was copied; otherwise -1, and
// the failure is shown: a backup that silently lacks files would be found out only when it is needed.
int configBackUp(const char* folder);
// Copies every settings file of the folder into the editor's folder, then rebuilds the catalogue with them.
// A path that is not a folder changes nothing: 0. Otherwise 1, or -1 when a file could not be copied.
int configRestore(const char* folder);
// Copies one file; the destination is replaced whole or not at all. 1 on success, 0 on failure.
int fcopy(const char* destination, const char* source);
// Creates every missing folder of the path; 1 when the folder exists afterwards.
int mkpath(const char* path);

}  // namespace tarvel
