// What the metafile player (libemf2svg) is given: a copy of a picture,
// checked and corrected at the boundary.
//
//  - The picture must be a whole EMF (check_emf) with a reference device
//    of positive size; its frame is converted to device pixels here, and
//    the header's bounds are set to that frame rounded outward, so that
//    the player's own placement (it shifts the drawing by the bounds) is
//    known exactly.
//  - Only records the player draws correctly and whose sizes fit what they
//    hold are passed on; the others (bitmaps, comments, palettes ...) are
//    left out and counted, and so are world transforms beyond any view's.
//  - Pens: the player takes the width of extended pens only, so simple
//    pens are passed as extended geometric pens of the same width, and
//    cosmetic pens as geometric pens of width 0 (the SVG step makes them
//    one device pixel wide).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Emf_player_input {
  std::vector<std::uint8_t> bits;
  // The frame in device pixels (continuous, inclusive corners).
  double frame_left = 0.0;
  double frame_top = 0.0;
  double frame_right = 0.0;
  double frame_bottom = 0.0;
  // The bounds written into the header (whole pixels).
  int bounds_left = 0;
  int bounds_top = 0;
  int bounds_width = 0;
  int bounds_height = 0;
  std::size_t records_left_out = 0;
};

// False with `why` when the picture cannot be played.
bool prepare_player_input(const std::uint8_t* bits, std::size_t size, Emf_player_input& input,
                          std::string& why);
