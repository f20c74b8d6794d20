/*
 * Reads a host file whole into bytes, and replaces one whole through a temporary file in the same
 * folder. Every failure becomes a SettingsError whose text ends in strerror(errno). fail relies on
 * errno holding the cause just before it is called, which is why both functions set or save errno
 * themselves.
 */
#include "phonesim/settings/settings_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "phonesim/settings/settings_records.h"

namespace phonesim::settings {

namespace {

[[noreturn]] void fail(const std::string& what, const std::string& path) {
  throw SettingsError("cannot " + what + " " + path + ": " + std::strerror(errno));
}

}  // namespace

std::vector<std::uint8_t> read_file(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    // is_regular_file reports through error_code, not errno, so errno is set by hand: EINVAL for a
    // path that exists but is no regular file, and ENOENT for one that does not exist.
    errno = std::filesystem::exists(path, error) ? EINVAL : ENOENT;
    fail("read", path);
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("read", path);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void replace_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const std::filesystem::path target(path);
  const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
  // The temporary file lies in the target's folder, so rename stays on one file system and
  // replaces the target in a single step.
  std::string beside = folder + "/." + target.filename().string() + ".XXXXXX";
  const int fd = mkstemp(beside.data());
  if (fd < 0) fail("write a file in", folder);
  struct stat old {};
  // A new file gets 0644; an existing file keeps only its permission bits.
  const mode_t mode = stat(path.c_str(), &old) == 0 ? old.st_mode & 07777 : 0644;
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t put = write(fd, bytes.data() + written, bytes.size() - written);
    // An interrupted write is retried. A zero or failed write ends the loop short, and `whole`
    // becomes false.
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    written += static_cast<std::size_t>(put);
  }
  const bool whole = written == bytes.size() && fchmod(fd, mode) == 0 && fsync(fd) == 0;
  // errno from the first failing step is saved before close can overwrite it. When every step
  // passed, the errno of close or rename is the cause instead.
  const int saved = errno;
  if (close(fd) != 0 || !whole || rename(beside.c_str(), path.c_str()) != 0) {
    const int why = whole ? errno : saved;
    unlink(beside.c_str());
    errno = why;
    fail("write", path);
  }
}

}  // namespace phonesim::settings
