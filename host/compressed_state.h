// How the pixels of a pipeline's image are held in memory when the host
// keeps them compressed (progressive layers). Defaults: no compression.
#pragma once

class Compressed_state {
 public:
  virtual ~Compressed_state() = default;
  // Non-zero when the image is held compressed; the other answers count then.
  virtual int use_compression() const { return 0; }
  // Bytes of the compressed data held.
  virtual long get_bytes() const { return 0; }
  // Number of layers held.
  virtual int get_layer() const { return 0; }
  // Held bytes as a fraction of the full compressed size (0..1).
  virtual double get_fraction_bytes() const { return 1.0; }
};
