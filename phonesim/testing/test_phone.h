// A phone for tests of code that talks to the firmware in-process (model code, the frame's readers): fresh disk
// folders, a card, and helpers to put and read host files behind phone paths.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "phonesim/core/phone.h"

namespace phonesim::testing {

class TestPhone {
 public:
  TestPhone() : root_(make_root()), phone_(options(root_)) { phone_.log.set_quiet(true); }
  ~TestPhone() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  Phone& phone() { return phone_; }
  // The host path behind a phone path such as "0:\Misc\a.txt" (folders need not exist).
  std::string host(const std::string& phone_path) const {
    std::string rest = phone_path.substr(3);
    for (char& c : rest)
      if (c == '\\') c = '/';
    return root_ + (phone_path[0] == '4' ? "/disk4/" : "/disk0/") + rest;
  }
  void put(const std::string& phone_path, const std::string& bytes) {
    const std::string path = host(phone_path);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  bool exists(const std::string& phone_path) const { return std::filesystem::exists(host(phone_path)); }
  std::string get(const std::string& phone_path) const {
    std::ifstream in(host(phone_path), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

 private:
  static std::string make_root() {
    // Memory-backed when the machine has it: fuzzers write a file per input.
    std::string pattern = std::filesystem::is_directory("/dev/shm") ? "/dev/shm/phonesim-test-XXXXXX"
                                                                     : "/tmp/phonesim-test-XXXXXX";
    const std::string root = mkdtemp(pattern.data());
    std::filesystem::create_directories(root + "/disk0");
    std::filesystem::create_directories(root + "/disk4");
    return root;
  }
  static Phone::Options options(const std::string& root) {
    Phone::Options o;
    o.disk0 = root + "/disk0";
    o.disk4 = root + "/disk4";
    return o;
  }
  std::string root_;
  Phone phone_;
};

}  // namespace phonesim::testing
