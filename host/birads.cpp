/*
 * Turns coded mammography views and view modifiers into BI-RADS abbreviations, and tells how a
 * modifier combines with the view's name. The public functions hand their code value, scheme and
 * meaning to one search, which tries the code first and the meaning second. Nothing is kept
 * between calls, so a caller that needs both the abbreviation and the placement of a modifier
 * passes the same three texts again. No match is not an error: it gives an empty text or 0.
 */
#include "host/birads.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

// Callers see this as two yes-or-no functions; a suffix is what remains when both return 0 for a
// modifier that was found.
enum class Modifier_role { suffix, prefix, replacement };

struct Birads_code {
  std::string_view code_value;    // SNOMED (SRT) code value
  std::string_view code_meaning;  // its code meaning
  std::string_view name;          // BI-RADS abbreviation
  Modifier_role role;             // used for view modifiers only
};

// View for Mammography (context group 4014).
constexpr std::array<Birads_code, 11> view_codes = {{
    {"R-10242", "cranio-caudal", "CC", Modifier_role::suffix},
    {"R-10226", "medio-lateral oblique", "MLO", Modifier_role::suffix},
    {"R-10224", "medio-lateral", "ML", Modifier_role::suffix},
    {"R-10228", "latero-medial", "LM", Modifier_role::suffix},
    {"R-10230", "latero-medial oblique", "LMO", Modifier_role::suffix},
    {"R-10244", "caudo-cranial (from below)", "FB", Modifier_role::suffix},
    {"R-102D0", "superolateral to inferomedial oblique", "SIO", Modifier_role::suffix},
    {"R-40AAA", "inferomedial to superolateral oblique", "ISO", Modifier_role::suffix},
    {"R-1024A", "cranio-caudal exaggerated laterally", "XCCL", Modifier_role::suffix},
    {"R-1024B", "cranio-caudal exaggerated medially", "XCCM", Modifier_role::suffix},
    {"R-102CF", "exaggerated cranio-caudal", "XCC", Modifier_role::suffix},
}};

// View Modifier for Mammography (context group 4015).
constexpr std::array<Birads_code, 10> view_modifiers = {{
    {"R-102D2", "cleavage", "CV", Modifier_role::replacement},
    {"R-102D1", "axillary tail", "AT", Modifier_role::replacement},
    {"R-102D6", "magnification", "M", Modifier_role::prefix},
    {"R-102D7", "spot compression", "S", Modifier_role::prefix},
    {"R-102C7", "implant displaced", "ID", Modifier_role::suffix},
    {"R-102CA", "rolled lateral", "RL", Modifier_role::suffix},
    {"R-102CB", "rolled medial", "RM", Modifier_role::suffix},
    {"R-102C8", "rolled superior", "RS", Modifier_role::suffix},
    {"R-102C9", "rolled inferior", "RI", Modifier_role::suffix},
    {"R-102C2", "tangential", "TAN", Modifier_role::suffix},
}};

// Strips NULs as well as blanks, at both ends, so a padded "SRT " or a NUL-padded code still
// compares equal to the table's text.
std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\0')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  return text;
}

// The sizes are compared first because std::equal gets no end for `b` and would read past a
// shorter one. The casts are needed since tolower is undefined for negative char values.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The scheme must match in case too. With "srt" the code value is ignored and the meaning decides.
bool is_snomed_scheme(std::string_view scheme) { return scheme == "SRT" || scheme == "SNM3"; }

// The table size is a template parameter so that one search serves both tables. The result points
// into the table passed in, which must outlive it; both tables here are constants.
template <std::size_t N>
const Birads_code* find_code(const std::array<Birads_code, N>& table, std::string_view code_value,
                             std::string_view scheme, std::string_view meaning) {
  code_value = trim_blanks(code_value);
  meaning = trim_blanks(meaning);
  // A code value identifies a concept just within its scheme, so it is compared for SNOMED schemes
  // alone. A code match wins over the meaning: "R-10242" with "SRT" and the meaning
  // "medio-lateral" gives the entry for "CC".
  if (is_snomed_scheme(trim_blanks(scheme))) {
    for (const Birads_code& code : table)
      if (code.code_value == code_value) return &code;
  }
  // Also reached when a SNOMED code is not in the table, so an unlisted code with a known meaning
  // is still found. Without a meaning there is nothing left to compare.
  if (meaning.empty()) return nullptr;
  for (const Birads_code& code : table)
    if (equal_ignoring_case(code.code_meaning, meaning)) return &code;
  return nullptr;
}

}  // namespace

// "R-10226" with "SRT" gives "MLO". So does the meaning "Medio-Lateral Oblique" under some other
// scheme, since case is ignored there.
std::string get_view_code_sequence_birads(std::string_view code_value,
                                          std::string_view coding_scheme,
                                          std::string_view code_meaning) {
  const Birads_code* code = find_code(view_codes, code_value, coding_scheme, code_meaning);
  return code != nullptr ? std::string(code->name) : std::string();
}

// Returns the bare abbreviation, such as "M" for "R-102D6" with "SRT". Where it goes relative to
// the view's name has to be asked with the two functions below.
std::string get_view_modifier_code_sequence_birads(std::string_view code_value,
                                                   std::string_view coding_scheme,
                                                   std::string_view code_meaning) {
  const Birads_code* code = find_code(view_modifiers, code_value, coding_scheme, code_meaning);
  return code != nullptr ? std::string(code->name) : std::string();
}

// 1 for cleavage ("CV") and axillary tail ("AT"), whose abbreviation stands in place of the view's
// name.
int is_modifier_view_replacement(std::string_view code_value, std::string_view coding_scheme,
                                 std::string_view code_meaning) {
  const Birads_code* code = find_code(view_modifiers, code_value, coding_scheme, code_meaning);
  return code != nullptr && code->role == Modifier_role::replacement ? 1 : 0;
}

// 1 for magnification ("M") and spot compression ("S"). A modifier that is not found gives 0 just
// as a suffix such as "ID" does, so test for an empty abbreviation to tell them apart.
int is_modifier_prefix(std::string_view code_value, std::string_view coding_scheme,
                       std::string_view code_meaning) {
  const Birads_code* code = find_code(view_modifiers, code_value, coding_scheme, code_meaning);
  return code != nullptr && code->role == Modifier_role::prefix ? 1 : 0;
}
