/*
 * Owns the byte images behind HENHMETAFILE handles: bytes enter only after check_emf accepts them,
 * and each handle made here must be given to delete_enh_metafile once.
 */
#include "plugin/enh_metafile.h"

#include <string>

#include "plugin/emf_format.h"

HENHMETAFILE set_enh_metafile_bits(std::size_t size, const std::uint8_t* bits) {
  std::string why;
  if (bits == nullptr || !check_emf(bits, size, why)) return nullptr;
  auto* metafile = new Enh_metafile;
  metafile->bits.assign(bits, bits + size);
  return metafile;
}

std::size_t get_enh_metafile_bits(HENHMETAFILE metafile, std::size_t size, std::uint8_t* bits) {
  if (metafile == nullptr) return 0;
  const std::size_t n = metafile->bits.size();
  if (bits == nullptr) return n;
  // A buffer that is too small gets nothing, not a truncated picture.
  if (size < n) return 0;
  std::copy(metafile->bits.begin(), metafile->bits.end(), bits);
  return n;
}

HENHMETAFILE copy_enh_metafile(HENHMETAFILE metafile) {
  return metafile != nullptr ? new Enh_metafile(*metafile) : nullptr;
}

void delete_enh_metafile(HENHMETAFILE metafile) { delete metafile; }
