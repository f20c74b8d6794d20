/*
 * Watches folders for .elf images and reports one that is new or changed only once its
 * modification time, size and inode match on two calls in a row, so a file still being written is
 * not reported half done. seen_ holds the stamps last reported, and changed_ holds the stamps that
 * were seen changing on the previous call.
 */
#include "phonesim/window/image_watch.h"

#include <sys/stat.h>

#include <filesystem>

namespace phonesim::window {

namespace fs = std::filesystem;

// Images already present at construction count as seen and are never reported as added.
ImageWatch::ImageWatch(std::vector<std::string> folders) : folders_(std::move(folders)), seen_(look()) {}

std::map<std::string, ImageWatch::Stamp> ImageWatch::look() const {
  std::map<std::string, Stamp> found;
  for (const std::string& folder : folders_) {
    std::error_code error;
    // An unreadable folder is skipped, and an iteration error ends that folder's listing.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      if (it->path().extension() != ".elf") continue;
      struct stat status {};
      if (::stat(it->path().c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
      // The first folder that holds an image is where the loader takes it from.
      found.emplace(it->path().stem().string(),
                    Stamp{std::int64_t(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec,
                          std::uintmax_t(status.st_size), std::uintmax_t(status.st_ino)});
    }
  }
  return found;
}

std::vector<std::string> ImageWatch::settled_changes() {
  const std::map<std::string, Stamp> now = look();
  std::map<std::string, Stamp> changing;
  std::vector<std::string> settled;
  for (const auto& [name, stamp] : now) {
    const auto seen = seen_.find(name);
    if (seen != seen_.end() && seen->second == stamp) continue;
    const auto before = changed_.find(name);
    // Matching last call's stamp means the file stopped changing; a different stamp restarts the
    // wait.
    if (before != changed_.end() && before->second == stamp) {
      settled.push_back(name);
      seen_[name] = stamp;
    } else {
      changing[name] = stamp;
    }
  }
  // A removed image is forgotten: written again, it counts as added.
  std::erase_if(seen_, [&](const auto& entry) { return !now.count(entry.first); });
  changed_ = std::move(changing);
  return settled;
}

}  // namespace phonesim::window
