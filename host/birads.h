// BI-RADS view names of mammography images from their DICOM view code and
// view modifier code items (DICOM context groups 4014 and 4015). A code is
// recognised by its code value within the SRT / SNM3 coding schemes, and
// otherwise by its code meaning (ignoring case), so images coded in other
// schemes still get their names.
#pragma once

#include <string>
#include <string_view>

// The BI-RADS abbreviation of a view ("CC", "MLO" ...), or "" when unknown.
std::string get_view_code_sequence_birads(std::string_view code_value,
                                          std::string_view coding_scheme,
                                          std::string_view code_meaning);

// The BI-RADS abbreviation of a view modifier ("M", "S", "ID" ...), or "".
std::string get_view_modifier_code_sequence_birads(std::string_view code_value,
                                                   std::string_view coding_scheme,
                                                   std::string_view code_meaning);

// Non-zero when the modifier's name replaces the view's name (cleavage,
// axillary tail).
int is_modifier_view_replacement(std::string_view code_value, std::string_view coding_scheme,
                                 std::string_view code_meaning);

// Non-zero when the modifier's name goes before the view's name
// (magnification, spot compression); other modifiers follow it.
int is_modifier_prefix(std::string_view code_value, std::string_view coding_scheme,
                       std::string_view code_meaning);
