// Replacing a file whole: the new bytes are written beside it and then put in its place. The phone's file system
// refuses to rename onto a name that exists, so the old file is removed first; a phone that stops between the two
// steps leaves the new file beside a missing old one, and the next start takes it.
#pragma once

#include <cstdint>

#include "patch_editor/model/paths.h"

namespace tarvel {

// Room for the path of the file written beside another.
constexpr int kBesidePathSize = kPathSize + 4;

// The name the new bytes are written under: the path with "new" for its extension ("00000001.ptc" beside
// "00000001.ptc" is "00000001.new").
void besidePath(char* out, const char* path);
// Puts the closed file `beside` in the place of `path`; 1 when done. When the old file cannot be removed, the new
// one is removed and `path` stays as it was; when the rename fails after the old file went, the new one stays
// for takeLeftover.
int swapIn(const char* beside, const char* path);
// At start: when `path` is missing and a file of at least `minimumSize` bytes stands beside it, that file was
// complete before the old one was removed: it becomes `path`.
void takeLeftover(const char* path, std::uint32_t minimumSize);

}  // namespace tarvel
