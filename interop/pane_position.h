// Continuous positions between a pipeline's pane and its image: device
// pixel d covers [d, d + 1) of the pane, image pixel i covers [i, i + 1) of
// the image (DICOM's coordinates of graphic annotations).
#pragma once

class Image_pipeline;

struct Image_position {
  double x = 0.0;
  double y = 0.0;
};

// The image position shown at pane position (x, y); (0, 0) when the
// pipeline's mapping cannot be inverted.
Image_position image_position_of(const Image_pipeline& pipe, double x, double y);
