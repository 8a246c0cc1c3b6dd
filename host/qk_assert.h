// Preconditions on programming errors. In debug builds a failed check stops
// with the name of the field; in every build the caller returns instead of
// dereferencing a null host pointer.
#pragma once

#include <cassert>

#define QK_PRECONDITION(condition, field) assert((condition) && (field))

// Checks `condition`; when it fails, asserts in debug builds and returns
// `result` (nothing for void functions) in every build.
#define QK_REQUIRE_OR_RETURN(condition, field, ...) \
  do {                                              \
    if (!(condition)) {                             \
      QK_PRECONDITION(false, field);                \
      return __VA_ARGS__;                           \
    }                                               \
  } while (false)
