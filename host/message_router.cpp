#include "host/message_router.h"

#include <algorithm>

void Message_router::subscribe(const std::string& name, Message_callback callback, void* context,
                               int priority, int domain) {
  if (callback == nullptr) return;
  std::lock_guard<std::recursive_mutex> guard(lock_m);
  auto sub = std::make_shared<Subscription>();
  sub->name = name;
  sub->callback = callback;
  sub->context = context;
  sub->priority = priority;
  sub->domain = domain;
  sub->active = true;
  // Keep the list sorted by priority, stable in order of subscription.
  const auto pos = std::find_if(subscriptions_m.begin(), subscriptions_m.end(),
                                [&](const auto& s) { return s->priority < priority; });
  subscriptions_m.insert(pos, std::move(sub));
}

void Message_router::unsubscribe(const std::string& name, Message_callback callback,
                                 void* context) {
  std::lock_guard<std::recursive_mutex> guard(lock_m);
  for (auto it = subscriptions_m.begin(); it != subscriptions_m.end();) {
    if ((*it)->name == name && (*it)->callback == callback && (*it)->context == context) {
      (*it)->active = false;  // a delivery in progress skips it from now on
      it = subscriptions_m.erase(it);
    } else {
      ++it;
    }
  }
}

void Message_router::send(Message* message) {
  if (message == nullptr) return;
  std::vector<std::shared_ptr<Subscription>> receivers;
  {
    std::lock_guard<std::recursive_mutex> guard(lock_m);
    for (const auto& sub : subscriptions_m)
      if (sub->name == message->get_name()) receivers.push_back(sub);
  }
  for (const auto& sub : receivers) {
    if (sub->active) sub->callback(message, sub->context);
  }
}

int Message_router::subscriber_count(const std::string& name) const {
  std::lock_guard<std::recursive_mutex> guard(lock_m);
  return static_cast<int>(std::count_if(subscriptions_m.begin(), subscriptions_m.end(),
                                        [&](const auto& s) { return s->name == name; }));
}
