/*
 * Replaces a stored overlay record with a newly written one, but only when they differ, so an
 * unchanged overlay causes no notification.
 */
#include "cad/own_record.h"

#include "host/image_view.h"
#include "host/pipe_overlay.h"
#include "overlay/overlay.h"

void store_own_record(const QK_Overlay& overlay, Pipe_overlay& record) {
  Image_view* view = overlay.get_view();
  const int id = overlay.get_id();
  const int index = overlay.image_index();
  if (view == nullptr || id < 0 || index < 0) return;
  IPipe_overlay* store = view->get_pipe_overlay_save_if();
  if (store == nullptr) return;
  Pipe_overlay* stored = store->get_record(index, id);
  if (stored == nullptr || !(*stored != record)) return;
  // Id and non-significant tags are carried over first, since the assignment overwrites the whole
  // stored record.
  record.set_id(stored->get_id());
  record.add_non_significant_tags_of(*stored);
  *stored = record;
  store->record_changed(index, id);
}
