// Writes the example Mammography CAD SR: four findings on the built-in
// synthetic mammogram of overlay-viewer.
//
//   make-example-cad-sr OUT.dcm
#include <iostream>
#include <string>

#include "examples/cad_sr/cad_sr_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make-example-cad-sr OUT.dcm\n";
    return 2;
  }
  std::string error;
  if (!write_cad_sr(example_cad_sr(), argv[1], error)) {
    std::cerr << "make-example-cad-sr: " << error << "\n";
    return 1;
  }
  return 0;
}
