/*
 * Maps phone paths such as "0:\ZBin\etc\a.cfg" onto host folders and keeps the phone's open files
 * as numbered handles over C streams. host_path walks a path part by part. It matches each name
 * against the host folder regardless of case, and it refuses dot parts, slashes and symbolic
 * links. entry_path and open build on host_path. Each handle records its owner image so close_all
 * can drop one image's files, and handles on the card stop working while the card is out.
 * fail_write and fail_all_writes make chosen writes move only half their bytes.
 */
#include "phonesim/core/disks.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "phonesim/core/codepages.h"

namespace phonesim {

namespace {

// The entry of `folder` whose name equals `name` ignoring case; the name itself when there is none.
std::string find_entry(const std::string& folder, const std::string& name) {
  struct stat st {};
  // An exact match is taken first, so the folder is scanned only when the name as given does not
  // exist; lstat also finds a dangling symbolic link by its own name.
  if (lstat((folder + "/" + name).c_str(), &st) == 0) return name;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return name;
  std::string found = name;
  // When several names differ only in case, the first one readdir returns wins.
  while (dirent* entry = readdir(dir))
    if (strcasecmp(entry->d_name, name.c_str()) == 0) {
      found = entry->d_name;
      break;
    }
  closedir(dir);
  return found;
}

}  // namespace

Disks::Disks(const std::string& disk0, const std::optional<std::string>& disk4) : disk0_(disk0), card_(disk4) {
  if (disk0_.empty()) {
    char pattern[] = "/tmp/phonesim-disk0-XXXXXX";
    // mkdtemp replaces the Xs in place; temporary_ is set only here, so the destructor removes
    // only a folder this object made.
    if (mkdtemp(pattern)) temporary_ = disk0_ = pattern;
  }
  // The loader was installed on every disk: its folder "\ZBin\etc\" is there for the settings files.
  std::error_code ignored;
  std::filesystem::create_directories(disk0_ + "/ZBin/etc", ignored);
  if (card_) std::filesystem::create_directories(*card_ + "/ZBin/etc", ignored);
}

Disks::~Disks() {
  for (auto& [handle, file] : files_) std::fclose(file.stream);
  if (!temporary_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(temporary_, ignored);
  }
}

std::optional<std::string> Disks::root_of(char drive) const {
  if (drive == '0') return disk0_;
  // The card's folder counts only while one is configured and set_card has not taken it out.
  if (drive == '4' && card_in()) return card_;
  return std::nullopt;
}

std::optional<std::string> Disks::host_path(const std::string& phone_path, bool must_exist) const {
  if (phone_path.size() < 2 || phone_path[1] != ':') return std::nullopt;
  auto root = root_of(phone_path[0]);
  if (!root) return std::nullopt;
  std::string host = *root;
  const std::string rest = to_utf8(phone_path.substr(2));
  std::size_t start = 0;
  std::vector<std::string> parts;
  // The <= lets the part after the last backslash be taken. Empty parts from doubled or leading
  // backslashes are skipped, so "0:\ZBin\\etc" gives ZBin and etc, and "0:" alone gives no parts
  // and yields the root.
  while (start <= rest.size()) {
    std::size_t end = rest.find('\\', start);
    if (end == std::string::npos) end = rest.size();
    std::string part = rest.substr(start, end - start);
    if (!part.empty()) parts.push_back(part);
    start = end + 1;
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    // Refusing "." and ".." and host separators keeps each result inside the disk's folder.
    if (part == "." || part == ".." || part.find('/') != std::string::npos) return std::nullopt;
    const std::string entry = find_entry(host, part);
    host += '/';
    host += entry;
    struct stat st {};
    const bool exists = lstat(host.c_str(), &st) == 0;
    // A symbolic link anywhere on the way is refused, even one that points inside the disk.
    if (exists && S_ISLNK(st.st_mode)) return std::nullopt;
    const bool last = i + 1 == parts.size();
    // Only the last part may be missing, and only when must_exist is false: a new file's folder
    // must already exist.
    if (!exists && (must_exist || !last)) return std::nullopt;
  }
  return host;
}

std::optional<std::string> Disks::entry_path(const std::string& phone_path, bool must_exist) const {
  auto host = host_path(phone_path, must_exist);
  // The comparison is against the same root host_path started from, so "0:" or "0:\" is refused
  // while any entry below it passes.
  if (host && *host == root_of(phone_path[0])) return std::nullopt;
  return host;
}

int Disks::open(const std::string& phone_path, unsigned flags, Image* owner) {
  if (files_.size() >= kMostOpenFiles) return -1;
  // Flag bits as the firmware reads them: the low two the access (0 read, 1 write, 2 both), 0x100 create,
  // 0x200 truncate; 0x8000 (binary) changes nothing here.
  const bool create = flags & 0x100;
  const bool truncate = flags & 0x200;
  const unsigned access = flags & 3;
  // Without the create bit the file must already exist.
  auto host = host_path(phone_path, !create);
  if (!host) return -1;
  struct stat st {};
  const bool exists = stat(host->c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return -1;
  const char* mode = "rb";
  // A plain read opens with "rb". A write or create open keeps an existing file's bytes with "r+b"
  // unless truncate is set, and makes a missing file with "w+b". For example, flags 0x101 on an
  // existing file give "r+b" and 0x301 give "w+b".
  if (access != 0 || create) mode = (truncate || !exists) ? "w+b" : "r+b";
  std::FILE* stream = std::fopen(host->c_str(), mode);
  if (!stream) return -1;
  const int handle = next_handle_++;
  // Card files are marked by drive letter so reads, writes and seeks fail once the card is out;
  // handles only count up and are not reused.
  files_.emplace(handle, File{stream, phone_path, phone_path[0] == '4', false, owner});
  return handle;
}

long Disks::read(int handle, void* buffer, std::size_t count) {
  auto it = files_.find(handle);
  if (it == files_.end() || (it->second.on_card && !card_in())) return -1;
  return static_cast<long>(std::fread(buffer, 1, count, it->second.stream));
}

long Disks::write(int handle, const void* buffer, std::size_t count) {
  auto it = files_.find(handle);
  if (it == files_.end() || (it->second.on_card && !card_in())) return -1;
  std::size_t moved = count;
  // The countdown runs only while nonzero. After fail_write(2), the first write passes and leaves
  // 1, the second drops it to 0 and moves count/2 bytes, and later writes pass.
  const bool fails = fail_all_writes_ || (fail_write_countdown_ != 0 && --fail_write_countdown_ == 0);
  if (fails) moved = count / 2;
  // Set even on a shortened write, so close still reports the file.
  it->second.written = true;
  return static_cast<long>(std::fwrite(buffer, 1, moved, it->second.stream));
}

long Disks::seek(int handle, long offset, int origin) {
  auto it = files_.find(handle);
  if (it == files_.end() || (it->second.on_card && !card_in())) return -1;
  // Origins 0, 1 and 2 map to set, current and end; any other value is taken as set. The result is
  // the new position.
  const int whence = origin == 2 ? SEEK_END : origin == 1 ? SEEK_CUR : SEEK_SET;
  if (std::fseek(it->second.stream, offset, whence) != 0) return -1;
  return std::ftell(it->second.stream);
}

bool Disks::close(int handle, std::optional<std::pair<std::string, long>>& wrote) {
  auto it = files_.find(handle);
  if (it == files_.end()) return false;
  File& file = it->second;
  if (file.written) {
    // The reported size is the end position; close does not require the card to be in.
    std::fseek(file.stream, 0, SEEK_END);
    wrote = std::make_pair(file.phone_path, std::ftell(file.stream));
  }
  std::fclose(file.stream);
  files_.erase(it);
  return true;
}

void Disks::close_all(Image* owner) {
  for (auto it = files_.begin(); it != files_.end();)
    if (it->second.owner == owner) {
      std::fclose(it->second.stream);
      // erase returns the next iterator, which keeps the walk valid while entries are removed.
      it = files_.erase(it);
    } else {
      ++it;
    }
}

}  // namespace phonesim
