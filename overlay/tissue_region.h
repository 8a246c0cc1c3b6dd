// The image's tissue region (a rectangle some images have, ultrasound
// regions say) as the line measurements use it: presses and drags that
// would put a line end outside it are refused.
#pragma once

#include "host/qk_types.h"
#include "overlay/line_parts.h"

class Image_pipeline;

// True when the pipeline has a tissue region (get_tissue_region gives 1)
// and p (image pixels) lies outside it.
bool outside_tissue(const Image_pipeline& pipe, const QK_Point& p);
// True when dragging `part` of `line` to p (image pixels; `grab` the offset
// of p from the first end for a whole-line drag) would put an end outside
// the tissue region.
bool line_drag_leaves_tissue(const Image_pipeline& pipe, const QK_Line& line, Line_part part,
                             const QK_Point& p, const QK_Point& grab);
