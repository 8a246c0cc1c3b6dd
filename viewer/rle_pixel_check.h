// Checks the RLE segments of RLE Lossless pixel data before DCMTK decodes
// them: DCMTK's RLE decoder follows a fragment's segment offsets without
// checking them against the fragment, so a crafted offset reads far outside
// it. Each frame is one fragment whose 64-byte header gives the number of
// segments (one for each byte of each sample: Samples per Pixel times Bits
// Allocated / 8, at most 15) and their offsets: the first 64, each after the
// one before it, all inside the fragment.
#pragma once

#include <string>

class DcmItem;

// True when the pixel data is not RLE, or every fragment's header is sound;
// false with `why` naming the fragment and what is wrong with it.
bool check_rle_pixel_data(DcmItem* dataset, int samples_per_pixel, int bits_allocated,
                          std::string& why);
