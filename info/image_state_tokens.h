// The "%" tokens of attribute expressions: facts of a pipeline's state and
// image.
#pragma once

#include <string_view>

class Attribute_value;
class Image_pipeline;

// Fills `value` for the token (the whole expression, "%" included), or
// leaves it unchanged when the token's source is missing. 1 for the tokens
// that follow the view state; 0 for the others and for an unknown token,
// which is logged.
int evaluate_image_state_token(const Image_pipeline& pipe, std::string_view token,
                               Attribute_value& value);
