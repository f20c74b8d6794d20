// Files and folders on the disks, the directory search, and the write failures of a full disk.
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "phonesim/core/codepages.h"
#include "phonesim/core/phone.h"
#include "phonesim/core/service_groups.h"

namespace phonesim {

namespace {

constexpr word kFailed = static_cast<word>(-1);

void set_error(const Args& a, unsigned i, unsigned value) {
  if (auto* err = a.out_or_null<unsigned>(i)) *err = value;
}

// A running directory search: the entries still to report.
struct Search {
  std::string folder;  // phone text, without a closing "\"
  std::vector<std::pair<std::string, struct stat>> entries;  // phone names
  std::size_t next = 0;
};

// By the address of the entry the search fills.
using Searches = std::map<word, Search>;

// Fills the entry in the caller's layout: the phone's lies on 4-byte boundaries, where the desk's record may not.
bool report_next(Phone& phone, Search& search, word address) {
  if (search.next >= search.entries.size()) return false;
  const std::string& name = search.entries[search.next].first;
  const struct stat& st = search.entries[search.next].second;
  ++search.next;
  phone.in_layout([&]<typename L>() {
    auto& entry = record<fw::BasicDirEntry<L>>(phone, address, "directory entry");
    std::memset(entry.folder_name, 0, sizeof entry.folder_name);
    std::memset(entry.file_name, 0, sizeof entry.file_name);
    std::strncpy(entry.folder_name, search.folder.c_str(), sizeof entry.folder_name - 1);
    std::strncpy(entry.file_name, name.c_str(), sizeof entry.file_name - 1);
    entry.file_size = static_cast<std::uint32_t>(st.st_size);
    entry.file_attr = S_ISDIR(st.st_mode) ? fw::kAttrFolder : 0;
  });
  return true;
}

// The address of the entry, checked to hold a whole record.
word entry_of(Phone& phone, const Args& a) {
  a.out(0, phone.record_size<fw::BasicDirEntry>());
  return a[0];
}

word find_first(Phone& phone, Searches& searches, const Args& a) {
  const word entry = entry_of(phone, a);
  const std::string mask = a.text(1);
  searches.erase(entry);
  const std::size_t cut = mask.rfind('\\');
  if (cut == std::string::npos) return 0;
  Search search;
  search.folder = mask.substr(0, cut);
  const std::string pattern = to_utf8(mask.substr(cut + 1));
  auto folder = phone.disks.host_path(search.folder + "\\");
  if (!folder) return 0;
  if (DIR* dir = opendir(folder->c_str())) {
    while (dirent* d = readdir(dir)) {
      const std::string name = d->d_name;
      if (name == "." || name == "..") continue;
      if (fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
      struct stat st {};
      if (lstat((*folder + "/" + name).c_str(), &st) != 0 || S_ISLNK(st.st_mode)) continue;
      search.entries.emplace_back(from_utf8(name), st);
    }
    closedir(dir);
  }
  std::sort(search.entries.begin(), search.entries.end(),
            [](const auto& x, const auto& y) { return x.first < y.first; });
  Search& kept = searches[entry] = std::move(search);
  return report_next(phone, kept, entry) ? 1 : 0;
}

bool is_folder(Phone& phone, const std::string& path) {
  auto host = phone.disks.host_path(path);
  struct stat st {};
  return host && stat(host->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

void register_file_services(Phone& phone) {
  phone.add_service(0x0A, [](Phone& p, const Args& a) {
    const int handle = p.disks.open(a.text(0), a.u32(1), p.caller());
    set_error(a, 3, handle < 0 ? 1 : 0);
    return handle < 0 ? kFailed : static_cast<word>(handle);
  });
  phone.add_service(0x0B, [](Phone& p, const Args& a) {
    const long n = p.disks.read(a.i32(0), a.out(1, a[2] ? a[2] : 1), a[2]);
    set_error(a, 3, n < 0 ? 1 : 0);
    return static_cast<word>(n);
  });
  phone.add_service(0x0C, [](Phone& p, const Args& a) {
    const long n = p.disks.write(a.i32(0), a.ptr(1, a[2] ? a[2] : 1), a[2]);
    set_error(a, 3, n < 0 || static_cast<word>(n) != a[2] ? 1 : 0);
    return static_cast<word>(n);
  });
  phone.add_service(0x0D, [](Phone& p, const Args& a) {
    std::optional<std::pair<std::string, long>> wrote;
    const bool closed = p.disks.close(a.i32(0), wrote);
    set_error(a, 1, closed ? 0 : 1);
    if (wrote) p.log.event("wrote " + quoted(to_utf8(wrote->first)) + " " + std::to_string(wrote->second));
    return closed ? word{0} : kFailed;
  });
  phone.add_service(0x0F, [](Phone& p, const Args& a) {
    const long at = p.disks.seek(a.i32(0), a.i32(1), a.i32(2));
    set_error(a, 3, at < 0 ? 1 : 0);
    return static_cast<word>(at);
  });
  phone.add_service(0x10, [](Phone& p, const Args& a) {
    auto host = p.disks.host_path(a.text(0), false);
    const bool made = host && (::mkdir(host->c_str(), 0777) == 0 || is_folder(p, a.text(0)));
    set_error(a, 1, made ? 0 : 1);
    return word{made ? 1u : 0u};
  });
  phone.add_service(0x91, [](Phone& p, const Args& a) {
    const bool folder = is_folder(p, a.text(0));
    set_error(a, 1, folder ? 0 : 1);
    return word{folder ? 1u : 0u};
  });
  phone.add_service(0x84, [](Phone& p, const Args& a) {
    auto host = p.disks.host_path(a.text(0));
    struct stat st {};
    const bool found = host && stat(host->c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (found) *a.out<std::uint32_t>(1) = static_cast<std::uint32_t>(st.st_size);
    set_error(a, 2, found ? 0 : 1);
    return found ? word{0} : kFailed;
  });
  phone.add_service(0x16B, [](Phone& p, const Args& a) {
    auto host = p.disks.entry_path(a.text(0));
    const bool gone = host && ::unlink(host->c_str()) == 0;
    set_error(a, 1, gone ? 0 : 1);
    return word{gone ? 1u : 0u};
  });
  // Rename (old path, new path, error word). As on the phone's file system, a name that exists is never
  // replaced: the rename is refused, and a program that swaps a new file in removes the old one first.
  phone.add_service(0x8E, [](Phone& p, const Args& a) {
    auto from = p.disks.entry_path(a.text(0));
    auto to = p.disks.entry_path(a.text(1), false);
    struct stat st {};
    const bool taken = to && lstat(to->c_str(), &st) == 0;
    const bool moved = from && to && !taken && ::rename(from->c_str(), to->c_str()) == 0;
    set_error(a, 2, moved ? 0 : 1);
    // A file written beside its old self and moved into its place is, for whoever watches the disk, that file
    // written.
    if (moved && stat(to->c_str(), &st) == 0 && S_ISREG(st.st_mode))
      p.log.event("wrote " + quoted(to_utf8(a.text(1))) + " " + std::to_string(st.st_size));
    return word{moved ? 1u : 0u};
  });
  // A file's attribute byte (path, address of the byte, error word) and its setting (path, byte, error word). The
  // desk's files carry one attribute of the phone's: read-only (bit 0), as the owner's write permission.
  constexpr unsigned kAttrReadOnly = 0x01;
  phone.add_service(0x12, [](Phone& p, const Args& a) {
    auto host = p.disks.host_path(a.text(0));
    struct stat st {};
    const bool found = host && stat(host->c_str(), &st) == 0;
    if (found)
      *a.out<std::uint8_t>(1) = static_cast<std::uint8_t>((st.st_mode & S_IWUSR ? 0 : kAttrReadOnly) |
                                                          (S_ISDIR(st.st_mode) ? fw::kAttrFolder : 0));
    set_error(a, 2, found ? 0 : 1);
    return word{found ? 1u : 0u};
  });
  phone.add_service(0x13, [](Phone& p, const Args& a) {
    auto host = p.disks.entry_path(a.text(0));
    struct stat st {};
    const bool found = host && stat(host->c_str(), &st) == 0;
    const mode_t mode = a[1] & kAttrReadOnly ? st.st_mode & ~mode_t{S_IWUSR} : st.st_mode | S_IWUSR;
    const bool set = found && ::chmod(host->c_str(), mode & 07777) == 0;
    set_error(a, 2, set ? 0 : 1);
    return word{set ? 1u : 0u};
  });
  auto searches = std::make_shared<Searches>();
  phone.add_service(0x6B, [searches](Phone& p, const Args& a) {
    const word found = find_first(p, *searches, a);
    set_error(a, 2, found ? 0 : 1);
    return found;
  });
  phone.add_service(0x6C, [searches](Phone& p, const Args& a) {
    const word entry = entry_of(p, a);
    auto it = searches->find(entry);
    const bool found = it != searches->end() && report_next(p, it->second, entry);
    set_error(a, 1, found ? 0 : 1);
    return word{found ? 1u : 0u};
  });
  phone.add_service(0x6D, [searches](Phone& p, const Args& a) {
    searches->erase(entry_of(p, a));
    set_error(a, 1, 0);
    return word{0};
  });
}

}  // namespace phonesim
