/*
 * Writes a 0x00RRGGBB pixel buffer as an 8-bit RGB, non-interlaced PNG through libpng, one row at
 * a time through a reused buffer of three bytes per pixel. The file is held by a unique_ptr that
 * closes it on every early return. libpng's errors arrive by longjmp at the setjmp point, where
 * the write structures are destroyed and false is returned. Success needs libpng to finish and
 * fclose to succeed.
 */
#include "phonesim/screens/png.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace phonesim {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

bool write_png(const std::string& path, int width, int height, const std::uint32_t* pixels) {
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Allocated before the jump point, so that a longjmp out of libpng leaves nothing behind.
  std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
  // Nonzero only when libpng's default error handler jumps back here.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* line = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = line[x];
      // Channels from high byte to low: 0x00112233 gives 0x11, 0x22, 0x33.
      row[static_cast<std::size_t>(x) * 3] = static_cast<png_byte>(p >> 16);
      row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<png_byte>(p >> 8);
      row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<png_byte>(p);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  // The file is released from its closer below, so the result of fclose is returned instead of
  // lost.
  png_destroy_write_struct(&png, &info);
  // Closing is where a full disk shows.
  return std::fclose(file.release()) == 0;
}

}  // namespace phonesim
