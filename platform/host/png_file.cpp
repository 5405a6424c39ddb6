/*
 * Writes frames as 8-bit palette PNGs through libpng, reads them back, and writes full-colour RGBA
 * pictures. Both writers share `write_picture`, where a unique_ptr closes the file on every return
 * and setjmp catches libpng's errors. On writing, each 6-bit DAC component is expanded to 8 bits.
 * `read_png` contracts each one back and refuses a colour that no 6-bit value expands to, so
 * indexes and palette survive a round trip.
 */
#include "platform/host/png_file.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace pc {

namespace {

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// The 6-bit DAC value whose expansion is `v`, or nothing if no value expands to it.
std::optional<uint8_t> contract_dac_component(uint8_t v) {
  // Rounds to the nearest 6-bit value, e.g. v 255 gives (16065 + 127) / 255 = 63; the check then
  // rejects any v that this value does not expand back to.
  uint8_t guess = static_cast<uint8_t>((v * 63 + 127) / 255);
  if (expand_dac_component(guess) == v) return guess;
  return std::nullopt;
}

// Writes rows of `row_bytes` bytes each; `palette` is set for a palette picture.
bool write_picture(const std::string& path, int width, int height, int colour_type, const png_color* palette,
                   int compression, const uint8_t* pixels, size_t row_bytes, std::string& error) {
  // The "e" in the mode is glibc's close-on-exec flag, so the file is not inherited across exec.
  File file(std::fopen(path.c_str(), "wbe"));
  if (!file) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // One check covers both failures, since the info struct is created only when the write struct
  // was.
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    error = path + ": out of memory";
    return false;
  }
  // libpng longjmps back here on any write error; the `File` destructor still closes the file.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    error = path + ": cannot write the picture";
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, colour_type,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The palette always has all 256 entries, whatever indexes the frame uses.
  if (palette) png_set_PLTE(png, info, palette, 256);
  png_set_compression_level(png, compression);
  png_write_info(png, info);
  // Row y starts `row_bytes` after row y - 1: the width for palette pixels, four times it for
  // RGBA.
  for (int y = 0; y < height; ++y) png_write_row(png, pixels + size_t(y) * row_bytes);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Flushing before returning true makes buffered write errors show up as a failure here.
  if (std::fflush(file.get()) != 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

bool write_png(const std::string& path, const IndexedFrame& frame, std::string& error) {
  // The pixel count must be exactly width times height, one index byte per pixel.
  if (frame.width <= 0 || frame.height <= 0 || frame.pixels.size() != size_t(frame.width) * size_t(frame.height)) {
    error = path + ": the frame has no picture";
    return false;
  }
  png_color colours[256];
  for (int i = 0; i < 256; ++i) {
    colours[i].red = expand_dac_component(frame.palette[i].r);
    colours[i].green = expand_dac_component(frame.palette[i].g);
    colours[i].blue = expand_dac_component(frame.palette[i].b);
  }
  // Fast compression: frames are written at every retrace of a run.
  return write_picture(path, frame.width, frame.height, PNG_COLOR_TYPE_PALETTE, colours, 1, frame.pixels.data(),
                       size_t(frame.width), error);
}

bool write_rgba_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
                    std::string& error) {
  if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4) {
    error = path + ": the picture is empty or not " + std::to_string(width) + " x " + std::to_string(height);
    return false;
  }
  // Top compression here, since icons are written rarely, unlike frames.
  return write_picture(path, width, height, PNG_COLOR_TYPE_RGB_ALPHA, nullptr, 9, rgba.data(), size_t(width) * 4,
                       error);
}

std::optional<IndexedFrame> read_png(const std::string& path, std::string& error) {
  File file(std::fopen(path.c_str(), "rbe"));
  if (!file) {
    error = path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    error = path + ": out of memory";
    return std::nullopt;
  }
  // Everything libpng's error path can skip over lives outside this function's frame.
  auto frame = std::make_unique<IndexedFrame>();
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    error = path + ": not a readable PNG picture";
    return std::nullopt;
  }
  png_init_io(png, file.get());
  // Larger pictures go down libpng's error path, so a hostile size cannot force a huge allocation
  // below.
  png_set_user_limits(png, 4096, 4096);
  png_read_info(png, info);
  // Only 8-bit palette pictures hold the indexes directly, one byte per pixel.
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || png_get_bit_depth(png, info) != 8) {
    png_destroy_read_struct(&png, &info, nullptr);
    error = path + ": not an 8-bit palette picture";
    return std::nullopt;
  }
  frame->width = static_cast<int>(png_get_image_width(png, info));
  frame->height = static_cast<int>(png_get_image_height(png, info));
  png_colorp colours = nullptr;
  int count = 0;
  png_get_PLTE(png, info, &colours, &count);
  // Entries past the file's palette count keep the values a new `IndexedFrame` starts with.
  for (int i = 0; i < count && i < 256; ++i) {
    auto r = contract_dac_component(colours[i].red);
    auto g = contract_dac_component(colours[i].green);
    auto b = contract_dac_component(colours[i].blue);
    if (!r || !g || !b) {
      png_destroy_read_struct(&png, &info, nullptr);
      error = path + ": colour " + std::to_string(i) + " is not a DAC colour";
      return std::nullopt;
    }
    frame->palette[i] = Rgb6{*r, *g, *b};
  }
  frame->pixels.resize(size_t(frame->width) * size_t(frame->height));
  for (int y = 0; y < frame->height; ++y) {
    // Each row is read straight into its place in the frame's pixels.
    png_read_row(png, frame->pixels.data() + size_t(y) * size_t(frame->width), nullptr);
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  // Returns a copy of the heap frame; the unique_ptr frees the heap one.
  return *frame;
}

}  // namespace pc
