/*
 * Encodes 32-bit pixels as a PNG through libpng, row by row, into an Output_stream. The picture is
 * scanned once first, because the choice between one and three channels goes into the header
 * before the first row. A Sink, handed to libpng as both its error and its io pointer, connects
 * the callbacks to write_png: they leave the reason for a failure there and jump back, and
 * write_png turns it into the error text.
 */
#include "viewer/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <vector>

#include "viewer/output_files.h"

namespace {

// Where libpng's output goes, and why it stopped.
struct Sink {
  Output_stream* out;
  std::string why;
};

// Copies the bytes instead of casting the pointer, so the row needs no alignment. The result is in
// the machine's byte order, with blue in the low byte.
std::uint32_t pixel_at(const std::uint8_t* row, int x) {
  std::uint32_t v = 0;
  __builtin_memcpy(&v, row + static_cast<std::ptrdiff_t>(x) * 4, sizeof v);
  return v;
}

void error_handler(png_structp png, png_const_charp message) {
  auto* sink = static_cast<Sink*>(png_get_error_ptr(png));
  // The first reason wins: after a failed write, write_data has already stored its text, and the
  // general message from png_error must not replace it.
  if (sink != nullptr && sink->why.empty()) sink->why = message;
  std::longjmp(png_jmpbuf(png), 1);
}

void write_data(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
  if (!sink->out->write(data, length)) {
    const int failure = sink->out->error_number();
    sink->why = failure != 0 ? std::strerror(failure) : "write failed";
    png_error(png, "write failed");
  }
}

// Given to libpng instead of null, for which it would use its own flush on the io pointer as if
// that were a FILE*.
void flush_data(png_structp /*png*/) {}

void warning_handler(png_structp /*png*/, png_const_charp /*message*/) {}

}  // namespace

// Ignores the top byte: 0x00808080 is grey, 0x00808180 is not. A picture without pixels counts as
// grey.
bool is_grey_picture(const std::uint8_t* pixels, int width, int height, int stride) {
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t v = pixel_at(row, x);
      const std::uint32_t b = v & 0xffu;
      if (((v >> 8) & 0xffu) != b || ((v >> 16) & 0xffu) != b) return false;
    }
  }
  return true;
}

bool write_png(Output_stream& out, const std::uint8_t* pixels, int width, int height, int stride,
               std::string& error) {
  const bool grey = is_grey_picture(pixels, width, height, stride);
  const int channels = grey ? 1 : 3;
  // Changed by the handlers: held outside the frame the jump returns to.
  auto sink = std::make_unique<Sink>(Sink{&out, {}});
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, sink.get(), error_handler, warning_handler);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    error = "cannot write the PNG (out of memory)";
    return false;
  }
  std::vector<png_byte> row(static_cast<std::size_t>(width) * static_cast<std::size_t>(channels));
  // libpng reports errors by a jump back here; nothing with a destructor is
  // made between here and the jump.
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    error =
        "cannot write the PNG (" + (sink->why.empty() ? std::string("libpng") : sink->why) + ")";
    return false;
  }
  png_set_write_fn(png, sink.get(), write_data, flush_data);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 1);
  // Sub stores each byte's difference from the pixel to its left, so flat areas become zeros,
  // which compress well even at level 1.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t v = pixel_at(in, x);
      if (grey) {
        row[static_cast<std::size_t>(x)] = static_cast<png_byte>(v & 0xffu);
      } else {
        // PNG wants red first: 0x00112233 goes out as 0x11, 0x22, 0x33.
        row[static_cast<std::size_t>(x) * 3] = static_cast<png_byte>((v >> 16) & 0xffu);
        row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<png_byte>((v >> 8) & 0xffu);
        row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<png_byte>(v & 0xffu);
      }
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}
