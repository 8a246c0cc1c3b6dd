// The workstation's plug-ins, from its configuration:
//
//   <plugins>
//     <folder>DIR</folder>         the one folder plug-in libraries are loaded
//                                  from (relative: from the configuration's folder)
//     <plugin>
//       <guid>{...}</guid>         class identifier, as stored with the pictures
//       <library>FILE</library>    the shared object, inside the folder
//       <menu_id>N</menu_id>       its entry of the panes' plug-in menu (> 0)
//       <name>TEXT</name>          the entry's text
//     </plugin>
//   </plugins>
//
// Libraries are loaded when a plug-in is first made, once each; a library
// that is refused (outside the folder, missing a function, another
// interface version) is logged once and never tried again.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class Plugin_library;
class Tagparse;

class Plugin_registry {
 public:
  struct Entry {
    std::string class_id;
    std::string library;
    long menu_id = 0;
    std::string name;
  };

  // Reads the <plugins> element (null: none). Entries without a class
  // identifier or library, with a menu identifier that is no positive
  // number, or whose class or menu identifier is taken already are left out
  // with a WARNING.
  void read(const Tagparse* plugins, const std::string& base_folder);

  const std::vector<Entry>& entries() const { return entries_m; }
  const std::string& folder() const { return folder_m; }
  const Entry* find_class(std::string_view class_id) const;
  const Entry* find_menu(long menu_id) const;

  // The entry's library, loaded on first use; null when it is refused or
  // plug-ins are not available.
  std::shared_ptr<Plugin_library> library(const Entry& entry);

  // Off: the workstation behaves as one where no plug-in is installed.
  void set_available(bool on);
  bool is_available() const;

 private:
  std::vector<Entry> entries_m;
  std::string folder_m;
  mutable std::mutex lock_m;  // panes may run on threads of their own
  std::map<std::string, std::shared_ptr<Plugin_library>> loaded_m;
  std::set<std::string> refused_m;
  bool available_m = true;
};
