// The settings block: self-describing records compiled into the image with their defaults and mirrored byte for
// byte in the settings file "\ZBin\etc\<Name>.bcfg" of the card or of the internal disk.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "frame/codepage.h"

namespace cfg {

enum Kind : std::uint32_t { kNumber = 1, kText = 2, kChoice = 5, kLevel = 9, kOnOff = 11 };

using Label = std::array<char, 32>;

struct Header {
  std::uint32_t kind;
  Label label;
  std::uint32_t min;
  std::uint32_t max;
};
static_assert(sizeof(Header) == 44);

struct Number {
  Header h;
  std::uint32_t value;
};

// A text of at most Max bytes: Max + 1 bytes with its zero, then fill up to the next 4-byte boundary.
template <std::size_t Max>
struct Text {
  Header h;
  std::array<char, (Max + 1 + 3) / 4 * 4> value;
};

template <std::size_t Choices>
struct Choice {
  Header h;
  std::uint32_t value;
  std::array<Label, Choices> names;
};

struct Level {
  Header h;
};

struct OnOff {
  Header h;
  std::uint32_t value;
};

constexpr Header level_begins(const Label& label) { return {kLevel, label, 1, 0}; }
constexpr Header level_ends() { return {kLevel, {}, 0, 0}; }

// Where a deliverable keeps its block and how it judges a file.
struct Store {
  void* block;
  std::size_t size;
  const char* card_path;      // "4:\ZBin\etc\<Name>.bcfg", tried first
  const char* internal_path;  // "0:\ZBin\etc\<Name>.bcfg"
  bool exact_length;          // a longer file is refused (else its first `size` bytes are used)
  unsigned read_mode;         // mode word of the read-only open
};

// Path of the file last read or written successfully: one of the two constants, or the empty text.
extern const char* successed_config_filename;

// Reads the file at `path` over the block, or writes the block as that file; 0 on either, -1 otherwise.
int LoadConfigData(const Store& store, const char* path);
// The card's file first, then the internal disk's; the last result.
int InitConfig(const Store& store);

}  // namespace cfg
