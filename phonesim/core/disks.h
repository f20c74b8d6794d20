// The phone's disks on host folders: "0:\" the internal disk, "4:\" the memory card. Phone paths are 8-bit texts
// in code page 1251; names on the host are UTF-8. Lookups ignore the case of names, as the phone's disks do.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace phonesim {

struct Image;

class Disks {
 public:
  Disks(const std::string& disk0, const std::optional<std::string>& disk4);
  ~Disks();

  // The host path of a phone path, or nothing when the path names no place on a present disk (or would leave
  // it). With `must_exist` false the last component may be new.
  std::optional<std::string> host_path(const std::string& phone_path, bool must_exist = true) const;
  // The same for a path that names something on a disk: a disk's root is nothing a program may rename, move,
  // remove or change.
  std::optional<std::string> entry_path(const std::string& phone_path, bool must_exist = true) const;
  bool card_in() const { return card_in_ && card_.has_value(); }
  void set_card(bool in) { card_in_ = in; }
  bool has_card() const { return card_.has_value(); }

  // ---- open files
  // The most files the phone keeps open at once, for all its programs together: a phone's file system has a
  // handful of handles, and an image that holds them all cannot take the descriptors phonesim needs for itself.
  static constexpr std::size_t kMostOpenFiles = 16;
  struct File {
    std::FILE* stream;
    std::string phone_path;
    bool on_card;
    bool written = false;
    Image* owner;
  };
  // A new handle, or -1 (no such file, or kMostOpenFiles already open).
  int open(const std::string& phone_path, unsigned flags, Image* owner);
  // Bytes moved, or -1.
  long read(int handle, void* buffer, std::size_t count);
  long write(int handle, const void* buffer, std::size_t count);
  long seek(int handle, long offset, int origin);
  // False for a handle that is not open; `wrote` tells the written file's path and size.
  bool close(int handle, std::optional<std::pair<std::string, long>>& wrote);
  void close_all(Image* owner);

  // The Nth write from now (1: the next; `all`: every write) moves only half its bytes.
  void fail_write(unsigned n) { fail_write_countdown_ = n; }
  void fail_all_writes(bool on) { fail_all_writes_ = on; }

 private:
  std::optional<std::string> root_of(char drive) const;
  std::string temporary_;
  std::string disk0_;
  std::optional<std::string> card_;
  bool card_in_ = true;
  std::map<int, File> files_;
  int next_handle_ = 1;
  unsigned fail_write_countdown_ = 0;
  bool fail_all_writes_ = false;
};

}  // namespace phonesim
