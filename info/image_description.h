// Facts about a pipeline's image shown by the image information text:
// compression ratio, mammography view name, field of view and institution
// address. Each gives nothing (or "" where said) when its source is missing.
#pragma once

#include <optional>
#include <string>

class Image;
class Image_pipeline;

// The pipe image as a DICOM Image, or null.
const Image* get_dicom_image(const Image_pipeline& pipe);

// Uncompressed over stored size of the pipe image; ratios strictly between
// 1 and 2 are given as 2. Nothing without a pipe image or stored bytes.
std::optional<float> get_compression_ratio(const Image_pipeline& pipe);

// Laterality letter ("R", "L" or "") followed by the BI-RADS view name with
// its modifiers ("RCC", "LMMLOID" ...).
std::string get_view_information(const Image_pipeline& pipe);

// "FoV: <A> <B> mm" or "FoV: <F> mm" in millimetres; nothing without a
// DICOM image or pixel spacing.
std::optional<std::string> get_field_of_view(const Image_pipeline& pipe);

// Institution Address (0008,0081) on one line; "" without one.
std::string get_institution_address(const Image_pipeline& pipe);

// The text in the user's language when there is an application.
std::string localize_if_possible(const std::string& text);
