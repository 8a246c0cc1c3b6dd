/*
 * Builds an overlay record from raw bytes and reads records back as lines, numbers or a
 * comparison. The first byte that is not white space picks the decoder: '<' leads to the tag
 * parser, anything else to the line splitter. Malformed input is no error in either case, since a
 * record is returned regardless.
 */
#include "fuzz/record_text.h"

#include <cctype>

#include "host/tagparse.h"

namespace {

// "-5" and "7 mm" pass; "-", ".5" and "" do not. The cast is needed because isdigit is undefined
// for negative char values.
bool starts_like_number(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0;
}

std::vector<Pipe_overlay::Entry> significant_entries(const Pipe_overlay& record) {
  std::vector<Pipe_overlay::Entry> entries;
  for (const auto& entry : record.entries())
    if (record.is_significant(entry.first)) entries.push_back(entry);
  return entries;
}

}  // namespace

Pipe_overlay decode_record(std::string_view data, unsigned id) {
  Pipe_overlay record(id);
  const std::size_t first = data.find_first_not_of(" \t\r\n");
  if (first != std::string_view::npos && data[first] == '<') {
    Tagparse tagparse('<', '>', '.');
    // When the parse fails, the record goes back with just its id and without a second try as
    // lines.
    if (tagparse.parse(data)) record.load_from(tagparse);
    return record;
  }
  while (!data.empty()) {
    const std::size_t end = data.find('\n');
    const std::string_view line = data.substr(0, end);
    // Without a further newline the rest becomes empty, which ends the loop after this last line.
    data = end == std::string_view::npos ? std::string_view() : data.substr(end + 1);
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      record.put_value(line, "");
    } else {
      // The first '=' splits the line, so "a=b=c" stores "b=c" under "a".
      record.put_value(line.substr(0, equals), line.substr(equals + 1));
    }
  }
  return record;
}

std::string record_lines(const Pipe_overlay& record) {
  std::string text;
  for (const auto& [key, value] : record.entries()) text += key + "=" + value + "\n";
  return text;
}

bool same_record(const Pipe_overlay& a, const Pipe_overlay& b) {
  return significant_entries(a) == significant_entries(b);
}

std::vector<int> record_numbers(const Pipe_overlay& record, std::size_t limit) {
  std::vector<int> numbers;
  for (const auto& entry : record.entries()) {
    if (numbers.size() >= limit) break;
    if (starts_like_number(entry.second)) numbers.push_back(str2int(entry.second));
  }
  return numbers;
}
