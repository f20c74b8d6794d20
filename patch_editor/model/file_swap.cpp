/*
 * Replaces a file by renaming a finished copy written beside it, and at start adopts such a copy
 * left behind when the old file is missing.
 */
#include "patch_editor/model/file_swap.h"

#include "patch_editor/model/model_services.h"

namespace tarvel {

namespace {

// A path counts as present when its size can be read.
bool exists(const char* path) {
  std::uint32_t size = 0;
  unsigned err = 0;
  return fw::file_size(path, &size, &err) == 0;
}

}  // namespace

void besidePath(char* out, const char* path) {
  int n = 0;
  int dot = -1;
  for (; path[n] && n < kPathSize - 1; ++n) {
    out[n] = path[n];
    if (path[n] == '.') dot = n;
    // A dot before the last backslash belongs to a directory, not the extension: "a.b\c" gets
    // ".new" appended, giving "a.b\c.new".
    if (path[n] == '\\') dot = -1;
  }
  if (dot < 0) {
    dot = n;
    out[n] = '.';
  }
  const char extension[] = "new";
  // Four characters are copied: "new" and its terminating zero.
  for (int i = 0; i < 4; ++i) out[dot + 1 + i] = extension[i];
}

int swapIn(const char* beside, const char* path) {
  unsigned err = 0;
  if (exists(path) && !fw::unlink(path, &err)) {
    fw::unlink(beside, &err);
    return 0;
  }
  return fw::rename(beside, path, &err) ? 1 : 0;
}

void takeLeftover(const char* path, std::uint32_t minimumSize) {
  char beside[kBesidePathSize];
  besidePath(beside, path);
  std::uint32_t size = 0;
  unsigned err = 0;
  if (exists(path) || fw::file_size(beside, &size, &err) != 0 || size < minimumSize) return;
  fw::rename(beside, path, &err);
}

}  // namespace tarvel
