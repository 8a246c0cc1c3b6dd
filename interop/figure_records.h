// Figures and the stored records of the overlays they stand for, both ways,
// through one table of the stored types the DICOM objects carry: each
// type's kind, its graphic layer in a presentation state and the keys of
// its record.
#pragma once

#include <string>
#include <string_view>

#include "host/pipe_overlay.h"
#include "interop/figure.h"

struct Figure_type {
  const char* type;  // the stored "type"
  Figure_kind kind;
  const char* layer;  // Graphic Layer (0070,0002) of its figures
  const char* layer_description;
};

// The entry of a stored type, or null for a type the DICOM objects do not
// carry (view tools, calibration, CAD marks, plug-in pictures).
const Figure_type* figure_type_of(std::string_view type);
// The entry whose layer is `layer`, or null.
const Figure_type* figure_type_of_layer(std::string_view layer);

// The figure of a stored record. False, with `why`, for a type not carried
// or a record that lacks one of its type's keys.
bool figure_of_record(const Pipe_overlay& record, Figure& figure, std::string& why);

// The record an overlay of the figure's type restores the figure from: its
// "type", its class's keys and "archived" = "0".
Pipe_overlay record_of_figure(const Figure& figure);
