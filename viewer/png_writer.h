// Writes a rendered picture (Cairo's 32-bit xRGB pixels) as a PNG: 8-bit
// grey when every pixel is grey, as a grey image is shown, 24-bit colour
// otherwise. The fastest zlib level is used: PNG output is lossless at any
// level, and the viewer's pictures are mostly flat image areas.
#pragma once

#include <cstdint>
#include <string>

class Output_stream;

// `pixels` holds `height` rows of `width` pixels, `stride` bytes apart.
// False with `error` saying why ("cannot write the PNG (...)").
bool write_png(Output_stream& out, const std::uint8_t* pixels, int width, int height, int stride,
               std::string& error);

// True when every pixel has equal red, green and blue.
bool is_grey_picture(const std::uint8_t* pixels, int width, int height, int stride);
