/*
 * Keeps overlay records in nested ordered maps, image index first and record id second, and
 * converts them to and from tagged text. Callers edit a record in place through the pointer or
 * reference they are given, so record_changed has nothing to store and only counts. The next free
 * id of an image lives in a map of its own, which lets it outlast the records it was counted from.
 * Saving runs from save_file through write_to to write_text; loading runs from load_file to
 * read_text, which replaces the content only once the whole text has been accepted.
 */
#include "viewer/record_store.h"

#include <algorithm>
#include <climits>

#include "host/tagparse.h"
#include "viewer/atomic_file.h"

namespace {

constexpr const char* root_tag = "overlay_records";

// A non-negative decimal number written by us: digits only, fits an int.
bool read_index(const Tagparse& element, const char* name, int& value) {
  const char* text = element.tag_value(name);
  if (text == nullptr || *text == '\0') return false;
  long long v = 0;
  // A sign, a space or a point is refused, while leading zeros pass: "007" gives 7. The limit is
  // tested after each digit, so v is at most INT_MAX before the next multiplication and the long
  // long cannot overflow, however long the text is. On failure value keeps what it had.
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + (*p - '0');
    if (v > INT_MAX) return false;
  }
  value = static_cast<int>(v);
  return true;
}

bool read_record(const Tagparse& element, int image, Pipe_overlay& record, std::string& error) {
  int id = 0;
  if (!read_index(element, "id", id)) {
    error = "a record of image " + std::to_string(image) + " has no valid <id>";
    return false;
  }
  record = Pipe_overlay(static_cast<unsigned>(id));
  for (const auto& child : element.children()) {
    if (child->get_name() == "id") continue;
    const char* key = child->tag_value("key");
    const char* value = child->tag_value("value");
    if (child->get_name() != "entry" || key == nullptr || value == nullptr) {
      error = "record " + std::to_string(id) + " of image " + std::to_string(image) + " holds <" +
              child->get_name() + ">, not an <entry> with <key> and <value>";
      return false;
    }
    // A repeated key fails the whole read instead of letting one of the two values win silently.
    if (record.get_value(key) != nullptr) {
      error = "record " + std::to_string(id) + " of image " + std::to_string(image) +
              " repeats the key \"" + key + "\"";
      return false;
    }
    record.put_value(key, value);
  }
  return true;
}

}  // namespace

// Looks up with find, so asking for an unknown image or id gives null and creates nothing. The
// pointer leads into the map: adding other records leaves it valid, but removing the record,
// replacing the image's records or clearing the store ends it.
Pipe_overlay* Record_store::get_record(int image_index, int id) {
  const auto image = records_m.find(image_index);
  if (image == records_m.end()) return nullptr;
  const auto it = image->second.find(id);
  return it == image->second.end() ? nullptr : &it->second;
}

void Record_store::record_changed(int /*image_index*/, int /*id*/) { ++change_count_m; }

Pipe_overlay& Record_store::create_record(int image_index, int id) {
  int& next = next_id_m[image_index];
  // Only ever raises the counter: with next at 3, creating id 7 makes it 8, and creating id 2
  // afterwards leaves it at 8.
  next = std::max(next, id + 1);
  Pipe_overlay& record = records_m[image_index][id];
  record = Pipe_overlay(static_cast<unsigned>(id));
  return record;
}

bool Record_store::remove_record(int image_index, int id) {
  const auto image = records_m.find(image_index);
  if (image == records_m.end() || image->second.erase(id) == 0) return false;
  // The image goes with its last record, so get_image_indexes stops listing it and same_records
  // sees no difference from a store that never held it. Its counter in next_id_m stays.
  if (image->second.empty()) records_m.erase(image);
  return true;
}

int Record_store::allocate_id(int image_index) {
  // A new counter starts at 0, so the first id of an image without records is 0. After loading an
  // image whose highest id is 4, the counter rises from 0 to 5; 5 is returned and 6 is kept.
  int& next = next_id_m[image_index];
  // read_text accepts an image without records, so an image that is found can still have an empty
  // map, for which rbegin() would be invalid.
  if (const auto image = records_m.find(image_index);
      image != records_m.end() && !image->second.empty())
    next = std::max(next, image->second.rbegin()->first + 1);
  return next < INT_MAX ? next++ : next;
}

// The pointers refer to the store's own records and last only as long as those do.
std::vector<const Pipe_overlay*> Record_store::get_records(int image_index) const {
  std::vector<const Pipe_overlay*> records;
  if (const auto image = records_m.find(image_index); image != records_m.end()) {
    for (const auto& [id, record] : image->second) records.push_back(&record);
  }
  return records;
}

std::map<int, Pipe_overlay> Record_store::image_records(int image_index) const {
  const auto image = records_m.find(image_index);
  return image != records_m.end() ? image->second : std::map<int, Pipe_overlay>();
}

void Record_store::replace_image_records(int image_index, std::map<int, Pipe_overlay> records) {
  // Erasing the entry avoids keeping an empty image, and the id counter is left alone.
  if (records.empty()) {
    records_m.erase(image_index);
    return;
  }
  const int last = records.rbegin()->first;
  int& next = next_id_m[image_index];
  // Stops at INT_MAX, where adding one would overflow.
  next = std::max(next, last < INT_MAX ? last + 1 : last);
  records_m[image_index] = std::move(records);
}

std::vector<int> Record_store::get_image_indexes() const {
  std::vector<int> indexes;
  for (const auto& [index, records] : records_m) indexes.push_back(index);
  return indexes;
}

std::size_t Record_store::size() const {
  std::size_t n = 0;
  for (const auto& [index, records] : records_m) n += records.size();
  return n;
}

// Numbering starts again from 0 for every image; the count of changes is kept.
void Record_store::clear() {
  records_m.clear();
  next_id_m.clear();
}

bool Record_store::same_records(const Record_store& other) const {
  // Sizes are compared before the elements on both levels, so the iterators of the other store
  // cannot run past their end. Id counters and change counts play no part.
  if (records_m.size() != other.records_m.size()) return false;
  for (auto a = records_m.begin(), b = other.records_m.begin(); a != records_m.end(); ++a, ++b) {
    if (a->first != b->first || a->second.size() != b->second.size()) return false;
    for (auto ra = a->second.begin(), rb = b->second.begin(); ra != a->second.end(); ++ra, ++rb) {
      if (ra->first != rb->first || ra->second.get_id() != rb->second.get_id() ||
          ra->second.entries() != rb->second.entries())
        return false;
    }
  }
  return true;
}

void Record_store::write_text(std::string& text) const {
  Tagparse root;
  Tagparse* top = root.add_tag(root_tag);
  // Both maps are walked in ascending order, so the order in which records were created does not
  // affect the text.
  for (const auto& [index, records] : records_m) {
    Tagparse* image = top->add_tag("image");
    image->add_tag("index", std::to_string(index));
    for (const auto& [id, record] : records) {
      Tagparse* element = image->add_tag("record");
      element->add_tag("id", std::to_string(id));
      for (const auto& [key, value] : record.entries()) {
        Tagparse* entry = element->add_tag("entry");
        entry->add_tag("key", key);
        entry->add_tag("value", value);
      }
    }
  }
  text.clear();
  root.write_string(text, 0, '\n');
}

bool Record_store::read_text(std::string_view text, std::string& error) {
  Tagparse root;
  if (!root.parse(text, &error)) return false;
  const Tagparse* top = root.find_tag(root_tag);
  if (top == nullptr || root.children().size() != 1) {
    error = std::string("expected one <") + root_tag + "> element";
    return false;
  }
  // Collected apart from records_m, so that each early return below leaves the store as it was.
  std::map<int, std::map<int, Pipe_overlay>> records;
  for (const auto& image : top->children()) {
    int index = 0;
    if (image->get_name() != "image" || !read_index(*image, "index", index)) {
      error = "<" + image->get_name() + "> is not an <image> with a valid <index>";
      return false;
    }
    if (records.count(index) != 0) {
      error = "image " + std::to_string(index) + " appears twice";
      return false;
    }
    auto& image_records = records[index];
    for (const auto& child : image->children()) {
      if (child->get_name() == "index") continue;
      Pipe_overlay record;
      if (child->get_name() != "record") {
        error = "image " + std::to_string(index) + " holds <" + child->get_name() + ">";
        return false;
      }
      if (!read_record(*child, index, record, error)) return false;
      // Read before the record is moved from. The cast loses nothing, since read_index accepted
      // only values that fit an int.
      const int id = static_cast<int>(record.get_id());
      if (!image_records.emplace(id, std::move(record)).second) {
        error = "image " + std::to_string(index) + " has two records with id " + std::to_string(id);
        return false;
      }
    }
  }
  records_m = std::move(records);
  // The old counters belong to the replaced content; allocate_id works out new ones from the
  // highest loaded ids.
  next_id_m.clear();
  return true;
}

bool Record_store::write_to(Output_stream& out, std::string& /*error*/) const {
  std::string text;
  write_text(text);
  return out.write(text);
}

bool Record_store::save_file(const std::string& path, std::string& error) const {
  return replace_file_atomically(
      path, [this](Output_stream& out, std::string& why) { return write_to(out, why); }, error);
}

bool Record_store::load_file(const std::string& path, std::string& error) {
  std::string text;
  if (!read_whole_file(path, max_file_size, text, error)) return false;
  std::string why;
  if (!read_text(text, why)) {
    error = path + ": " + why;
    return false;
  }
  return true;
}
