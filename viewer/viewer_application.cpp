/*
 * Loads the configuration and the translation catalog from tagged text and answers lookups in
 * them. The loaders parse into local objects and move these into the members only on success, so a
 * failed load leaves the earlier content in use. A load replaces the whole tree or map; it does
 * not merge.
 */
#include "viewer/viewer_application.h"

#include "viewer/atomic_file.h"

namespace {

bool read_tagged_file(const std::string& path, std::size_t max_size, Tagparse& tree,
                      std::string& error) {
  std::string text;
  if (!read_whole_file(path, max_size, text, error)) return false;
  std::string why;
  if (!tree.parse(text, &why)) {
    // The parser knows only the text, so the path is put in front of its reason; read errors are
    // returned unchanged.
    error = path + ": " + why;
    return false;
  }
  return true;
}

bool read_catalog(const Tagparse& tree, std::map<std::string, std::string>& catalog,
                  std::string& error) {
  catalog.clear();
  int number = 0;
  for (const auto& entry : tree.children()) {
    // Counts from 1 for the message: a third child named <item> is reported as "element 3
    // (<item>)".
    ++number;
    const char* text = entry->tag_value("text");
    const char* translation = entry->tag_value("translation");
    if (entry->get_name() != "entry" || text == nullptr || translation == nullptr) {
      error = "element " + std::to_string(number) + " (<" + entry->get_name() +
              ">) is not an <entry> with <text> and <translation>";
      return false;
    }
    // When a text occurs twice, the later entry wins.
    catalog[text] = translation;
  }
  return true;
}

}  // namespace

bool Viewer_application::load_config_text(std::string_view text, std::string& error) {
  Tagparse tree;
  if (!tree.parse(text, &error)) return false;
  config_m = std::move(tree);
  return true;
}

bool Viewer_application::load_config(const std::string& path, std::string& error) {
  Tagparse tree;
  if (!read_tagged_file(path, max_file_size, tree, error)) return false;
  config_m = std::move(tree);
  return true;
}

bool Viewer_application::load_catalog_text(std::string_view text, std::string& error) {
  Tagparse tree;
  std::map<std::string, std::string> catalog;
  if (!tree.parse(text, &error) || !read_catalog(tree, catalog, error)) return false;
  catalog_m = std::move(catalog);
  return true;
}

bool Viewer_application::load_catalog(const std::string& path, std::string& error) {
  Tagparse tree;
  std::map<std::string, std::string> catalog;
  if (!read_tagged_file(path, max_file_size, tree, error)) return false;
  if (!read_catalog(tree, catalog, error)) {
    // Only errors from read_catalog need the path here, since read_tagged_file has already dealt
    // with its own.
    error = path + ": " + error;
    return false;
  }
  catalog_m = std::move(catalog);
  return true;
}

std::string Viewer_application::localize(const std::string& text) const {
  // The lookup is by the exact text, so a difference in case or spacing returns the text
  // untranslated.
  const auto it = catalog_m.find(text);
  return it != catalog_m.end() ? it->second : text;
}

const char* Viewer_application::get_config_value(const std::string& key, int /*flags*/) const {
  return config_m.tag_value(key);
}

void Viewer_application::set_config_value(const std::string& key, std::string value) {
  config_m.set_tag_value(key, std::move(value));
}
