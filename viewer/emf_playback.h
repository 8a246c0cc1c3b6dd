// Plays enhanced metafiles on a Cairo surface through maintained
// libraries: libemf2svg turns the EMF into SVG, librsvg draws the SVG.
// At the boundary the picture is checked and corrected (see
// emf_player_input.h and svg_strokes.h), and it is placed here, not by the
// player: its frame, in device pixels of its reference device, covers the
// destination rectangle, and pictures played into it are drawn over it
// where they were played.
//
// The conversion happens once, when the playback is made; painting draws
// the SVG documents again.
#pragma once

#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "host/image_display.h"

class Emf_playback {
 public:
  // The playback of `metafile` whose frame covers `dest` (surface pixels,
  // inclusive corners). Pictures that cannot be played are logged (WARNING)
  // and left out; null when nothing can be played.
  static std::shared_ptr<const Emf_playback> make(HENHMETAFILE metafile, const RECT& dest);

  Emf_playback(const Emf_playback&) = delete;
  Emf_playback& operator=(const Emf_playback&) = delete;
  ~Emf_playback();

  // Paints on `cr`, whose user space is the surface's pixels.
  void paint(cairo_t* cr) const;

  // The SVG documents in painting order, as given to librsvg (tests).
  std::vector<std::string> documents() const;

  struct Layer;  // one SVG document and where it goes (emf_playback.cpp)

 private:
  Emf_playback() = default;
  std::vector<Layer> layers_m;
};
