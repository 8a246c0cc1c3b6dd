// The reference host's application: configuration and an optional
// localisation catalog, both files in the tagged text form, and the message
// router.
//
// Configuration: a key "a.b.c" names the element path <a><b><c>; the
// tool configurations live under <tools>, one element per overlay type:
//
//   <overlay><result_offset>20</result_offset></overlay>
//   <tools><Window_level><color>#ffffff</color></Window_level></tools>
//
// Catalog: one <entry> per text; texts without an entry stay as they are.
//
//   <entry><text>Distance measurement:</text><translation>...</translation></entry>
#pragma once

#include <map>
#include <string>

#include "host/application.h"
#include "host/message_router.h"
#include "host/tagparse.h"

class Viewer_application : public Application {
 public:
  static constexpr std::size_t max_file_size = 16u * 1024u * 1024u;

  // Replace the configuration / the catalog; on failure nothing changes and
  // `error` names the file (and line).
  bool load_config(const std::string& path, std::string& error);
  bool load_config_text(std::string_view text, std::string& error);
  bool load_catalog(const std::string& path, std::string& error);
  bool load_catalog_text(std::string_view text, std::string& error);

  std::string localize(const std::string& text) const override;
  const char* get_config_value(const std::string& key, int flags = 0) const override;
  Tagparse* get_configuration() override { return &config_m; }
  Message_router* get_message_router() override { return &router_m; }

  // Sets one configuration key (creating its elements).
  void set_config_value(const std::string& key, std::string value);
  Tagparse& get_config() { return config_m; }
  // The <tools> element, or null.
  Tagparse* get_tool_configurations() { return config_m.find_tag("tools"); }

 private:
  Tagparse config_m;
  std::map<std::string, std::string> catalog_m;
  Message_router router_m;
};
