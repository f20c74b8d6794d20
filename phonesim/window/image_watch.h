// Which images of the elf folders were rebuilt while the window runs. A linker writes its output over some
// milliseconds, so a change counts only once the file has looked the same at two looks in a row.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace phonesim::window {

class ImageWatch {
 public:
  // What the folders hold now is taken as seen.
  explicit ImageWatch(std::vector<std::string> folders);
  // The names (without ".elf") of the images written, replaced or added since they were last seen and unchanged
  // since the previous look, sorted. An image is looked for in the folders in order, as the loader looks for it.
  std::vector<std::string> settled_changes();

 private:
  struct Stamp {
    std::int64_t written = 0;  // nanoseconds of the file's modification time
    std::uintmax_t size = 0;
    std::uintmax_t file = 0;  // the inode: a file renamed over the old one may keep its time and size
    bool operator==(const Stamp&) const = default;
  };
  std::map<std::string, Stamp> look() const;

  std::vector<std::string> folders_;
  std::map<std::string, Stamp> seen_;     // as last reported (or found at the start)
  std::map<std::string, Stamp> changed_;  // differing from seen_ at the previous look
};

}  // namespace phonesim::window
