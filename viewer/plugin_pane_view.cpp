/*
 * Connects plug-in overlays with the plug-ins of the registry. A menu entry or a stored class
 * identifier leads to a registry entry, whose library goes into a new Context; a create call then
 * puts the plug-in and its container into that Context. The container is the key by which
 * remove_plugin_container() finds and drops the Context again. The active plug-in is a bare
 * pointer, so it has to be cleared before its Context goes.
 */
#include "viewer/plugin_pane_view.h"

#include <algorithm>

#include "host/qk_log.h"
#include "plugin/plugin_library.h"
#include "plugin/plugin_overlay.h"
#include "viewer/plugin_registry.h"

class Plugin_pane_view::Menu_item : public Plugin_menu_item {
 public:
  explicit Menu_item(long id) : id_m(id) {}
  long get_id() const override { return id_m; }

 private:
  long id_m;
};

class Plugin_pane_view::Context : public Plugin_context {
 public:
  Context(std::string class_id, std::shared_ptr<Plugin_library> library)
      : class_id_m(std::move(class_id)), library_m(std::move(library)) {}
  Com_ptr<IOverlayPlugin> get_overlay_plugin_if() const override { return plugin_m; }
  std::string get_class_id_str() const override { return class_id_m; }

  // The order of these members matters: they are destroyed from the last to the first, so the
  // container and the plug-in are released while the library that made them is still held.
  std::string class_id_m;
  std::shared_ptr<Plugin_library> library_m;
  Com_ptr<IOverlayPlugin> plugin_m;
  Com_ptr<IOverlayPluginContainer> container_m;
};

Plugin_pane_view::Plugin_pane_view(Application* app, Plugin_registry* registry)
    : Viewer_view(app), registry_m(registry) {}

// Contexts go last, after the overlays have had their chance to hand back their containers through
// remove_plugin_container().
Plugin_pane_view::~Plugin_pane_view() {
  // The overlays go while the pane they tell about it still exists.
  for (int image = 0; image < get_n_images(); ++image) discard_overlays(image);
  dispose_removed_overlays();
  contexts_m.clear();
}

Plugin_overlay* Plugin_pane_view::choose_plugin(long menu_id) {
  if (registry_m == nullptr || registry_m->find_menu(menu_id) == nullptr) return nullptr;
  const int image = get_active_image();
  if (get_pipeline(image) == nullptr) return nullptr;
  // One Menu_item serves every overlay of the same entry. The items are held by pointer, so the
  // address given to an overlay stays valid when menu_m grows.
  auto item = std::find_if(menu_m.begin(), menu_m.end(),
                           [&](const auto& m) { return m->get_id() == menu_id; });
  if (item == menu_m.end()) {
    menu_m.push_back(std::make_unique<Menu_item>(menu_id));
    item = menu_m.end() - 1;
  }
  QK_Overlay* added =
      add_overlay(std::make_unique<Plugin_overlay>(this, get_tool_config("overlay_plugin_restore"),
                                                   this, item->get()),
                  image);
  if (added == nullptr) return nullptr;
  added->set_id(get_record_store().allocate_id(image));
  added->set_picked();
  set_active_overlay(added);
  return static_cast<Plugin_overlay*>(added);
}

// Adds a Context that has a library but no plug-in yet; create() completes it or, on failure,
// removes it. The pointer returned stays valid while contexts_m grows, but contexts_m remains the
// owner.
Plugin_context* Plugin_pane_view::context_for(const std::string& class_id) {
  const Plugin_registry::Entry* entry =
      registry_m != nullptr ? registry_m->find_class(class_id) : nullptr;
  if (entry == nullptr) {
    qk_log(qk_log_level::error, "Plugin_pane_view::get_plugin_context",
           "No plug-in " + class_id + " is configured.");
    return nullptr;
  }
  std::shared_ptr<Plugin_library> library = registry_m->library(*entry);
  if (library == nullptr) return nullptr;
  contexts_m.push_back(std::make_unique<Context>(entry->class_id, std::move(library)));
  return contexts_m.back().get();
}

Plugin_context* Plugin_pane_view::get_plugin_context(const Plugin_menu_item* item) {
  const Plugin_registry::Entry* entry =
      registry_m != nullptr && item != nullptr ? registry_m->find_menu(item->get_id()) : nullptr;
  return entry != nullptr ? context_for(entry->class_id) : nullptr;
}

Plugin_context* Plugin_pane_view::get_plugin_context(const std::string& class_id, long) {
  // The class identifier names the plug-in; menu numbers may have changed
  // since the record was stored.
  return context_for(class_id);
}

// Returns 1 when the plug-in was made, otherwise 0. The context pointer is only compared with
// those held here until a match is found, so one that was already dropped is refused without being
// read.
int Plugin_pane_view::create(Com_ptr<IOverlayPluginContainer> container, Plugin_context* context) {
  const auto it = std::find_if(contexts_m.begin(), contexts_m.end(),
                               [&](const auto& c) { return c.get() == context; });
  if (it == contexts_m.end() || !container) return 0;
  Context& c = **it;
  const HRESULT hr = c.library_m->create(c.class_id_m, container.get(), c.plugin_m);
  if (FAILED(hr)) {
    // The message is built before the erase, because c refers to the Context that the erase
    // destroys.
    qk_log(qk_log_level::error, "Plugin_pane_view::create_overlay_plugin",
           "The plug-in " + c.class_id_m + " of \"" + c.library_m->path() +
               "\" was not made, HRESULT = " + std::to_string(hr) + ".");
    contexts_m.erase(it);
    return 0;
  }
  c.container_m = std::move(container);
  return 1;
}

// The item is not needed: the Context has carried the class identifier since get_plugin_context().
// The same holds for the arguments unused in the overload below.
int Plugin_pane_view::create_overlay_plugin(const Plugin_menu_item*,
                                            Com_ptr<IOverlayPluginContainer> container,
                                            Plugin_context* context) {
  return create(std::move(container), context);
}

int Plugin_pane_view::create_overlay_plugin(const std::string&, long,
                                            Com_ptr<IOverlayPluginContainer> container,
                                            Plugin_context* context) {
  return create(std::move(container), context);
}

Plugin_overlay* Plugin_pane_view::find_plugin_overlay(const Plugin_menu_item* item,
                                                      const Image_pipeline* pipe) {
  const int image = get_pipe_index(pipe);
  if (item == nullptr || image < 0) return nullptr;
  // Overlays give their menu identifier as text, so the number is compared in that form: 12 as
  // "12".
  const std::string menu_id = std::to_string(item->get_id());
  std::vector<QK_Overlay*> overlays;
  get_overlays(static_cast<unsigned>(image), overlays);
  for (QK_Overlay* overlay : overlays) {
    auto* plugin_overlay = dynamic_cast<Plugin_overlay*>(overlay);
    // Only one whose plug-in is there can take the press.
    if (plugin_overlay != nullptr && plugin_overlay->get_overlay_plugin_if() != nullptr &&
        plugin_overlay->get_menu_id() == menu_id)
      return plugin_overlay;
  }
  return nullptr;
}

void Plugin_pane_view::plugin_activated(IUnknown* plugin) { active_plugin_m = plugin; }

// Only the plug-in that is still active is cleared. If B was activated before A reports its
// deactivation, B stays.
void Plugin_pane_view::plugin_deactivated(IUnknown* plugin) {
  if (active_plugin_m == plugin) active_plugin_m = nullptr;
}

// Erasing the Context lets go of its plug-in, so the active pointer is cleared first and cannot
// outlast it.
void Plugin_pane_view::remove_plugin_container(Com_ptr<IOverlayPluginContainer> container) {
  std::erase_if(contexts_m, [&](const auto& c) {
    if (c->container_m.get() != container.get()) return false;
    if (active_plugin_m == c->plugin_m.get()) active_plugin_m = nullptr;
    return true;
  });
}
