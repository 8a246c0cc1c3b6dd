// Plugin_overlay: the stored record ("overlay_plugin_restore").
#include <cstdlib>
#include <utility>

#include "host/pipe_overlay.h"
#include "host/qk_log.h"
#include "host/tagparse.h"
#include "overlay/record_frame.h"
#include "plugin/enh_metafile.h"
#include "plugin/picture_storage.h"
#include "plugin/plugin_host.h"
#include "plugin/plugin_overlay.h"

namespace {

const char* value_or_empty(const Pipe_overlay& record, const char* key) {
  const char* value = record.get_value(key);
  return value != nullptr ? value : "";
}

}  // namespace

void Plugin_overlay::save_state(Pipe_overlay* record) const {
  if (!record_to_save(record, "Plugin_overlay::save_state")) return;
  record->put_value("type", "overlay_plugin_restore");
  record->put_value("guid", class_id_m);
  record->put_value("mid", menu_id_m);
  if (plugin_m) {
    // A plug-in that fails to give its text leaves the last one in place.
    std::string text;
    if (plugin_succeeded(Plugin_call::get_state, plugin_m->get_State(&text)))
      state_text_m = std::move(text);
  }
  record->put_value("bin", Tagparse::make_tp_secure_s(state_text_m));
  // The stored picture is encoded again whenever the plug-in committed a
  // new one, whether or not its state text changed meanwhile.
  if (picture_changed_m) {
    const Stored_picture stored = encode_picture(bits_m);
    emf_text_m = stored.text;
    emf_length_m = stored.length;
    picture_changed_m = false;
  }
  record->put_value("len", std::to_string(emf_length_m));
  record->put_value("emf", emf_text_m);
}

void Plugin_overlay::restore_state(Pipe_overlay* record) {
  constexpr const char* where = "Plugin_overlay::restore_state";
  if (!record_to_restore(record, where)) return;
  class_id_m = value_or_empty(*record, "guid");
  menu_id_m = value_or_empty(*record, "mid");
  emf_text_m = value_or_empty(*record, "emf");
  emf_length_m = str2int(value_or_empty(*record, "len"));
  state_text_m = Tagparse::restore_tp_secure_s(value_or_empty(*record, "bin"));
  picture_changed_m = false;
  if (created_m == 0) create_from_record();

  if (plugin_m) {
    // The plug-in draws itself from its state text (UTF-8, as stored).
    plugin_succeeded(Plugin_call::put_state, plugin_m->put_State(state_text_m));
    return;
  }
  bits_m.clear();
  metafile_m.reset();
  std::string why;
  if (!emf_text_m.empty() && !decode_picture(emf_text_m, emf_length_m, bits_m, why)) {
    // Kept as stored ("emf" and "len" are saved back unchanged), shown as
    // nothing.
    qk_log(qk_log_level::error, where, "The stored picture is damaged: " + why + ".");
    return;
  }
  metafile_m.reset(set_enh_metafile_bits(bits_m.size(), bits_m.data()));
  if (metafile_m == nullptr) {
    qk_log(qk_log_level::error, where, "Failed to create EMF from stored bits.");
    bits_m.clear();
  }
}

void Plugin_overlay::create_from_record() {
  created_m = 1;  // attempted once, whatever happens
  if (pane_m == nullptr || context_m != nullptr) return;
  // Stored text: strtol saturates where atol would overflow.
  const long menu_id = std::strtol(menu_id_m.c_str(), nullptr, 10);
  context_m = pane_m->get_plugin_context(class_id_m, menu_id);
  if (context_m != nullptr &&
      pane_m->create_overlay_plugin(class_id_m, menu_id, get_container_if(), context_m) != 0)
    plugin_m = context_m->get_overlay_plugin_if();
}
