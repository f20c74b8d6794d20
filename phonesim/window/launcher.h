// What the window offers to start: every image in the elf folder, and the ringtone player once for each MP3 file
// on the disks (it plays the file without a call; the same file rings when the window starts a call).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace phonesim::window {

// The deliverable that plays melodies, and the mark that asks it to play without a call.
inline constexpr const char* kRingtonePlayer = "Tolvane";
inline constexpr char kWithoutCall = 'G';

struct LaunchEntry {
  std::string name;                      // image name, without ".elf"
  std::optional<std::string> melody;     // phone path of the MP3 (UTF-8)
  std::string label() const { return melody ? name + "  " + *melody : name; }
  // The start argument: the melody with the mark for playing without a call.
  std::optional<std::string> argument() const {
    return melody ? std::optional<std::string>(*melody + kWithoutCall) : std::nullopt;
  }
};

// A disk as the launcher searches it: its letter and its host folder.
struct DiskFolder {
  char letter;
  std::string host;
};

// Phone paths ("4:\Sounds\ring.mp3") of the MP3 files under the disks, sorted; links are not followed.
std::vector<std::string> find_melodies(const std::vector<DiskFolder>& disks);
// The names of the images of `elf_dir` (without ".elf"), sorted.
std::vector<std::string> image_names(const std::string& elf_dir);
// The images of `elf_dir`, sorted, the ringtone player followed by one entry per melody.
std::vector<LaunchEntry> launch_entries(const std::string& elf_dir, const std::vector<std::string>& melodies);

}  // namespace phonesim::window
