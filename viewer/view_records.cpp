/*
 * Turns the record stores of several views into one text and back, with a bare store text when
 * there is just one view. The file and stream functions wrap these two conversions. Reading fills
 * temporary stores first and moves them into the caller's only after the last check has passed.
 */
#include "viewer/view_records.h"

#include "host/tagparse.h"
#include "viewer/atomic_file.h"
#include "viewer/output_files.h"
#include "viewer/record_store.h"

namespace {

constexpr const char* views_tag = "overlay_views";

}  // namespace

void write_view_records(const std::vector<const Record_store*>& stores, std::string& text) {
  text.clear();
  if (stores.size() == 1) {
    stores[0]->write_text(text);
    return;
  }
  // Stores are told apart by number, not by order of appearance: index 0 is written as view 1.
  text = std::string("<") + views_tag + ">\n";
  for (std::size_t i = 0; i < stores.size(); ++i) {
    std::string store;
    stores[i]->write_text(store);
    text += "<view>\n<number>" + std::to_string(i + 1) + "</number>\n" + store + "</view>\n";
  }
  text += std::string("</") + views_tag + ">\n";
}

bool read_view_records(std::string_view text, std::vector<Record_store*>& stores,
                       std::string& error) {
  if (stores.size() == 1) {
    // Reading into a temporary keeps the caller's store intact when read_text fails halfway.
    Record_store loaded;
    if (!loaded.read_text(text, error)) return false;
    *stores[0] = std::move(loaded);
    return true;
  }
  Tagparse root;
  if (!root.parse(text, &error)) return false;
  const Tagparse* top = root.find_tag(views_tag);
  // The wrapper must be the sole top-level element, so a bare single-view text is refused when
  // several stores are to be filled.
  if (top == nullptr || root.children().size() != 1) {
    error = std::string("expected one <") + views_tag + "> element for " +
            std::to_string(stores.size()) + " views";
    return false;
  }
  std::vector<Record_store> loaded(stores.size());
  std::vector<bool> seen(stores.size(), false);
  for (const auto& view : top->children()) {
    const int number = str2int(view->tag_value("number"));
    // Checking the range before indexing seen keeps number - 1 valid. With 2 stores, the numbers 0
    // and 3 fail the range, and a second view numbered 1 fails because seen[0] is already set.
    if (view->get_name() != "view" || number < 1 || number > static_cast<int>(stores.size()) ||
        seen[static_cast<std::size_t>(number - 1)]) {
      error = "<" + view->get_name() + "> is not a <view> with a new <number> of 1 to " +
              std::to_string(stores.size());
      return false;
    }
    const Tagparse* records = view->find_tag("overlay_records");
    if (records == nullptr) {
      error = "view " + std::to_string(number) + " holds no <overlay_records>";
      return false;
    }
    // read_text takes text rather than a tree, so the element is copied under a new root and
    // written out again in the form of a single store.
    Tagparse wrapper;
    wrapper.add_tag("overlay_records");
    *wrapper.find_tag("overlay_records") = *records;
    std::string store_text;
    wrapper.write_string(store_text, 0, '\n');
    std::string why;
    if (!loaded[static_cast<std::size_t>(number - 1)].read_text(store_text, why)) {
      error = "view " + std::to_string(number) + ": " + why;
      return false;
    }
    seen[static_cast<std::size_t>(number - 1)] = true;
  }
  // Nothing below can fail on content, so an error in view 2 can no longer leave view 1 already
  // replaced.
  for (std::size_t i = 0; i < stores.size(); ++i) *stores[i] = std::move(loaded[i]);
  return true;
}

bool write_view_records(const std::vector<const Record_store*>& stores, Output_stream& out,
                        std::string& error) {
  std::string text;
  write_view_records(stores, text);
  if (out.write(text)) return true;
  error = "cannot write the records";
  return false;
}

bool save_view_records(const std::vector<const Record_store*>& stores, const std::string& path,
                       std::string& error) {
  std::string text;
  write_view_records(stores, text);
  return write_file_atomically(path, text, error);
}

bool load_view_records(const std::string& path, std::vector<Record_store*>& stores,
                       std::string& error) {
  std::string text;
  if (!read_whole_file(path, Record_store::max_file_size, text, error)) return false;
  std::string why;
  if (!read_view_records(text, stores, why)) {
    // The path is added here because the parser sees only text; an error from read_whole_file is
    // passed on as it came.
    error = path + ": " + why;
    return false;
  }
  return true;
}
