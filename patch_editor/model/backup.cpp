/*
 * Copies the editor's "*.ptc" settings files between its folder and a backup folder, one file at a
 * time, through a single heap buffer. Each copy is written first to a temporary path beside its
 * destination and swapped in only when every byte was read and written, so a failed copy leaves
 * the old file as it was. configBackUp and configRestore take the buffer before touching any
 * folder. Restore then drops the whole catalogue and rebuilds it from the editor's folder, whether
 * or not every copy succeeded.
 */
#include "patch_editor/model/backup.h"

#include "frame/decimal_text.h"
#include "patch_editor/model/catalogue.h"
#include "patch_editor/model/description_reader.h"
#include "patch_editor/model/file_swap.h"
#include "patch_editor/model/model_services.h"
#include "patch_editor/model/paths.h"
#include "patch_editor/model/stored_settings.h"

namespace tarvel {

namespace {

// One chunk of a file copy; settings files take a single one.
constexpr int kCopyBuffer = 16384;

int textLength(const char* s) {
  int n = 0;
  while (s[n]) ++n;
  return n;
}

// folder + ("\" when the folder does not end with one) + name; false when the path would not fit.
bool joinPath(char* out, const char* folder, const char* name) {
  const int f = textLength(folder);
  const bool slash = f > 0 && folder[f - 1] != '\\';
  const int n = textLength(name);
  // The total must stay below kPathSize to leave a byte for the terminator: folder "0:\Misc" (7)
  // and name "a.ptc" (5) need 7 + 1 + 5 = 13 characters plus that byte.
  if (f + (slash ? 1 : 0) + n >= kPathSize) return false;
  int at = 0;
  for (int i = 0; i < f; ++i) out[at++] = folder[i];
  if (slash) out[at++] = '\\';
  // i runs up to n inclusive, so the name's terminator is copied too.
  for (int i = 0; i <= n; ++i) out[at++] = name[i];
  return true;
}

// Copies one file through `buffer` (kCopyBuffer bytes; null for an empty file); the destination is replaced whole
// or not at all.
int copyThrough(void* buffer, const char* destination, const char* source) {
  char temporary[kBesidePathSize];
  besidePath(temporary, destination);
  unsigned err = 0;
  const int in = fw::fopen(source, fw::kOpenRead, fw::kModeRead, &err);
  if (in < 0) return 0;
  const int out = fw::fopen(temporary, fw::kOpenCreateTruncate, fw::kModeWrite, &err);
  if (out < 0) {
    fw::fclose(in, &err);
    return 0;
  }
  // The size comes from seeking to the end, and the seek back to the start must follow before any
  // read.
  int left = fw::lseek(in, 0, fw::kSeekEnd, &err, &err);
  fw::lseek(in, 0, fw::kSeekSet, &err, &err);
  // A failed size seek gives a negative size and abandons the copy. A null buffer can still copy
  // an empty file, since no chunk is ever read.
  bool whole = left >= 0 && (left == 0 || buffer);
  while (whole && left > 0) {
    // A 40000-byte file goes as chunks of 16384, 16384 and 7232.
    const int chunk = left < kCopyBuffer ? left : kCopyBuffer;
    whole = fw::fread(in, buffer, static_cast<std::size_t>(chunk), &err) == chunk &&
            fw::fwrite(out, buffer, static_cast<std::size_t>(chunk), &err) == chunk;
    left -= chunk;
  }
  fw::fclose(in, &err);
  fw::fclose(out, &err);
  // Both handles are closed before the temporary is unlinked or swapped in.
  if (!whole) {
    fw::unlink(temporary, &err);
    return 0;
  }
  if (!swapIn(temporary, destination)) return 0;
  std::uint8_t attributes = 0;
  // Attributes are carried over only after the swap, onto the final name. Failing to read them
  // leaves the copy in place and still counts as success.
  if (fw::get_attributes(source, &attributes, &err)) fw::set_attributes(destination, attributes, &err);
  return 1;
}

// Copies every "*.ptc" of `from` into `to` through one buffer; false when a file could not be copied.
bool copySettingsFiles(void* buffer, const char* to, const char* from) {
  char mask[kPathSize];
  if (!joinPath(mask, from, "*.ptc")) return false;
  bool all = true;
  fw::DirEntry entry;
  unsigned err = 0;
  if (fw::find_first(&entry, mask, &err)) {
    do {
      // Entries with the folder attribute are skipped. A file that fails does not stop the loop:
      // the remaining files are still copied, and only the result reports the failure.
      if (entry.file_attr & fw::kAttrFolder) continue;
      char source[kPathSize];
      char destination[kPathSize];
      if (!joinPath(source, from, entry.file_name) || !joinPath(destination, to, entry.file_name) ||
          !copyThrough(buffer, destination, source))
        all = false;
    } while (fw::find_next(&entry, &err));
  }
  // find_close runs even when find_first found nothing.
  fw::find_close(&entry, &err);
  return all;
}

}  // namespace

void defaultBackupFolder(char* out, int year, int month, int day) {
  for (const char* p = kPatchesFolder; *p; ++p) *out++ = *p;
  for (const char* p = "ptc_"; *p; ++p) *out++ = *p;
  // The year, then the month and day each at width 2, give the YYYYMMDD name that the header
  // describes.
  out = frame::put_decimal(out, year);
  out = frame::put_decimal(out, month, 2);
  out = frame::put_decimal(out, day, 2);
  *out++ = '\\';
  *out = 0;
}

int mkpath(const char* path) {
  const int n = textLength(path);
  if (n == 0 || n >= kPathSize) return 0;
  unsigned err = 0;
  if (fw::isdir(path, &err)) return 1;
  char prefix[kPathSize];
  for (int i = 0; i < n; ++i) {
    // Each backslash after the first character cuts a prefix, which is made if missing, so parents
    // exist before their children. For "4:\A\B" the prefixes are "4:" and "4:\A", and the whole
    // path is made after the loop.
    if (path[i] == '\\' && i > 0) {
      prefix[i] = 0;
      if (!fw::isdir(prefix, &err)) fw::mkdir(prefix, &err);
    }
    prefix[i] = path[i];
  }
  prefix[n] = 0;
  fw::mkdir(prefix, &err);
  // Success is judged by this final isdir alone; the mkdir results are not checked.
  return fw::isdir(path, &err) ? 1 : 0;
}

int fcopy(const char* destination, const char* source) {
  void* buffer = fw::malloc(kCopyBuffer);
  const int copied = copyThrough(buffer, destination, source);
  // When fcopy cannot get its own buffer, only an empty source can still be copied.
  if (buffer) fw::mfree(buffer);
  return copied;
}

int configBackUp(const char* folder) {
  // One buffer serves every file, taken before anything is done: a backup refused for memory changes nothing.
  void* buffer = fw::malloc(kCopyBuffer);
  if (!buffer) {
    noMemoryError();
    return -1;
  }
  // A folder that cannot be made counts as a failure, and no file is copied.
  const bool made = mkpath(folder) == 1;
  const bool all = made && copySettingsFiles(buffer, folder, kEditorFolder);
  fw::mfree(buffer);
  if (all) return 1;
  fw::msg_box(1, "Backup failed!");
  return -1;
}

int configRestore(const char* folder) {
  unsigned err = 0;
  if (textLength(folder) >= kPathSize || !fw::isdir(folder, &err)) return 0;
  void* buffer = fw::malloc(kCopyBuffer);
  if (!buffer) {
    noMemoryError();
    return -1;
  }
  if (!fw::isdir(kEditorFolder, &err)) fw::mkdir(kEditorFolder, &err);
  const bool all = copySettingsFiles(buffer, kEditorFolder, folder);
  fw::mfree(buffer);
  // The catalogue is freed and patch_n cleared before the rebuild, even when some copies failed,
  // so the rebuilt catalogue reflects whatever the folder now holds.
  freeCatalogue();
  patch_n = 0;
  const int rebuilt = getAllPatchData();
  if (rebuilt != kLoaded) rebuildFailed(rebuilt);
  return all ? 1 : -1;
}

}  // namespace tarvel
