// The viewer's Compressed_state: what the host knows of how an image's
// pixels are held. The reader decodes every image whole, so images start
// uncompressed; a host holding compressed layers sets what it holds.
#pragma once

#include "host/compressed_state.h"

class Viewer_compressed_state : public Compressed_state {
 public:
  Viewer_compressed_state() = default;  // uncompressed
  // Held compressed: `bytes` of `total_bytes` (the full compressed size) in
  // `layers` layers. Negative sizes count as 0; a fraction beyond the whole
  // is capped, and a non-positive total gives the whole.
  Viewer_compressed_state(long bytes, long total_bytes, int layers);

  int use_compression() const override { return compressed_m ? 1 : 0; }
  long get_bytes() const override { return bytes_m; }
  int get_layer() const override { return layers_m; }
  double get_fraction_bytes() const override { return fraction_m; }

 private:
  bool compressed_m = false;
  long bytes_m = 0;
  int layers_m = 0;
  double fraction_m = 1.0;
};
