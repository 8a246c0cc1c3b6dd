// Enhanced metafiles as the library hands them around (HENHMETAFILE): the
// byte image of a real EMF, and the pictures played into it.
//
// A picture played into a recording (play_enh_metafile) is kept whole
// beside the recording's own records, with where it was played, and is
// drawn over them: stored pictures reach the surface exactly as they were
// stored, whatever their records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/image_display.h"
#include "host/qk_types.h"

struct Enh_metafile;

// A picture played into a recording context: its destination rectangle in
// that context's logical coordinates and the context's world transform.
struct Placed_picture {
  std::shared_ptr<const Enh_metafile> picture;
  RECT dest;
  XFORM world;
};

struct Enh_metafile {
  std::vector<std::uint8_t> bits;
  std::vector<Placed_picture> placed;
};

// A metafile of the given EMF bytes, or null when they are no EMF (see
// check_emf); the bytes are copied.
HENHMETAFILE set_enh_metafile_bits(std::size_t size, const std::uint8_t* bits);
// With null `bits`: the byte count of the picture. Otherwise copies the
// bytes when `size` holds them all and gives their count, else 0.
std::size_t get_enh_metafile_bits(HENHMETAFILE metafile, std::size_t size, std::uint8_t* bits);
// A copy of its own (null for null).
HENHMETAFILE copy_enh_metafile(HENHMETAFILE metafile);
void delete_enh_metafile(HENHMETAFILE metafile);

struct Enh_metafile_deleter {
  void operator()(Enh_metafile* metafile) const { delete_enh_metafile(metafile); }
};
using Enh_metafile_ptr = std::unique_ptr<Enh_metafile, Enh_metafile_deleter>;
