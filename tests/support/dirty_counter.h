// Counts the change notifications ("image_dirty_msg") sent through an
// application's router while it is alive.
#pragma once

#include "host/message_router.h"

class Dirty_counter {
 public:
  explicit Dirty_counter(Message_router& router) : router_m(router) {
    router_m.subscribe("image_dirty_msg", &Dirty_counter::s_count, this);
  }
  ~Dirty_counter() { router_m.unsubscribe("image_dirty_msg", &Dirty_counter::s_count, this); }
  Dirty_counter(const Dirty_counter&) = delete;
  Dirty_counter& operator=(const Dirty_counter&) = delete;

  int count() const { return count_m; }

 private:
  static void s_count(Message*, void* context) { ++static_cast<Dirty_counter*>(context)->count_m; }
  Message_router& router_m;
  int count_m = 0;
};
