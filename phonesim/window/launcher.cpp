/*
 * Finds what the launcher lists. find_melodies walks each disk's host folder for MP3 files and
 * turns them into phone paths. image_names lists the .elf files of one folder. launch_entries
 * joins the two, giving the ringtone player one entry per melody.
 */
#include "phonesim/window/launcher.h"

#include <algorithm>
#include <filesystem>

namespace phonesim::window {

namespace fs = std::filesystem;

namespace {

// A card full of music should not make the list endless.
constexpr std::size_t kMostMelodies = 64;

// `lower` must already be lower case; only the path's extension is folded, so ".MP3" matches
// ".mp3".
bool has_extension(const fs::path& path, const std::string& lower) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return ext == lower;
}

}  // namespace

std::vector<std::string> find_melodies(const std::vector<DiskFolder>& disks) {
  std::vector<std::string> found;
  for (const DiskFolder& disk : disks) {
    std::error_code error;
    // A disk whose folder cannot be opened adds nothing. An error while walking ends that disk's
    // walk but keeps what it found.
    fs::recursive_directory_iterator it(disk.host, fs::directory_options::skip_permission_denied, error), end;
    for (; !error && it != end; it.increment(error)) {
      if (!it->is_regular_file(error) || it->is_symlink(error) || !has_extension(it->path(), ".mp3")) continue;
      // For example host/Sounds/ring.mp3 on disk 4 becomes "4:\Sounds\ring.mp3".
      std::string path = std::string(1, disk.letter) + ":\\" + fs::relative(it->path(), disk.host, error).string();
      std::replace(path.begin(), path.end(), '/', '\\');
      found.push_back(path);
    }
  }
  std::sort(found.begin(), found.end());
  // The cap comes after the sort, so the first 64 paths in sorted order across all disks are the
  // ones kept.
  if (found.size() > kMostMelodies) found.resize(kMostMelodies);
  return found;
}

std::vector<std::string> image_names(const std::string& elf_dir) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(elf_dir, error), end; !error && it != end; it.increment(error))
    if (it->path().extension() == ".elf") names.push_back(it->path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<LaunchEntry> launch_entries(const std::string& elf_dir, const std::vector<std::string>& melodies) {
  std::vector<LaunchEntry> entries;
  for (const std::string& name : image_names(elf_dir)) {
    if (name != kRingtonePlayer) {
      entries.push_back({name, std::nullopt});
      continue;
    }
    // With no melodies, the ringtone player gets no entry at all.
    for (const std::string& melody : melodies) entries.push_back({name, melody});
  }
  return entries;
}

}  // namespace phonesim::window
