// Attribute expressions of the image information text and the patient
// orientation letters of an image.
//
// An expression is the own text of a configuration section:
//  - "%name": a fact of the pipeline's state or image ("%zoom", "%fov" ...);
//  - "$name": a model attribute, answered by the pipeline's container;
//  - anything else: a DICOM reference "[group,element,VR]" in hexadecimal,
//    for example "[20,37,DS]" (Image Orientation (Patient)).
// Children of the section with a "Tag" and a "Data" key then translate a
// text value: each child, in order, whose "Tag" equals the current text
// replaces it by its "Data".
#pragma once

#include <string>

class Attribute_value;
class Image_pipeline;
class Tagparse;

// Evaluates the section's expression for the pipeline's image into `value`
// (unchanged when nothing is found); `value_index` selects the value of a
// multi-valued DICOM attribute (0 the first). 1 for expressions whose value
// follows the view state (the information text redraws those on updates),
// else 0.
int get_im_info_attribute(Image_pipeline* pipe, Tagparse* section, Attribute_value& value,
                          unsigned long value_index);

// The letters of the patient directions along the image's rows (towards its
// right edge) and columns (towards its bottom edge), from the image
// orientation. 1 when both were found; otherwise 0 and, when the image has
// an orientation, both letter texts "".
int calculate_orientation_strings(Attribute_value& row_letters, Attribute_value& column_letters,
                                  Image_pipeline* pipe);

// The letters of the displayed rightward and downward directions, after the
// pipeline's rotation and mirroring.
void rotation_adjust_orientation_strings(const Attribute_value& row_letters,
                                         const Attribute_value& column_letters,
                                         std::string& horizontal_text, std::string& vertical_text,
                                         Image_pipeline* pipe);
