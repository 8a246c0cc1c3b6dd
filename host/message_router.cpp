#include "host/message_router.h"

#include <algorithm>
#include <condition_variable>
#include <thread>

namespace {

// Callbacks running now, by subscription and thread. Once unsubscribe has
// returned, the caller may destroy the context, so it waits for deliveries
// of the removed subscriptions that other threads have already begun.
struct Running_delivery {
  const void* subscription;
  std::thread::id thread;
};

struct Delivery_registry {
  std::mutex lock;
  std::condition_variable finished;
  std::vector<Running_delivery> running;
};

// Never destroyed: messages may still be sent while statics are torn down.
Delivery_registry& deliveries() {
  static auto* registry = new Delivery_registry;
  return *registry;
}

// Deliveries this thread is inside of. A handler that unsubscribes does not
// wait for other threads: two handlers waiting for each other would never
// return.
thread_local int delivery_depth = 0;

}  // namespace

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
  std::vector<std::shared_ptr<Subscription>> removed;
  {
    std::lock_guard<std::recursive_mutex> guard(lock_m);
    for (auto it = subscriptions_m.begin(); it != subscriptions_m.end();) {
      if ((*it)->name == name && (*it)->callback == callback && (*it)->context == context) {
        removed.push_back(std::move(*it));
        it = subscriptions_m.erase(it);
      } else {
        ++it;
      }
    }
  }
  if (removed.empty()) return;
  Delivery_registry& registry = deliveries();
  std::unique_lock<std::mutex> guard(registry.lock);
  // A delivery in progress skips them from now on.
  for (const auto& sub : removed) sub->active = false;
  if (delivery_depth > 0) return;
  registry.finished.wait(guard, [&] {
    return std::none_of(
        registry.running.begin(), registry.running.end(), [&](const Running_delivery& d) {
          return std::any_of(removed.begin(), removed.end(),
                             [&](const auto& s) { return s.get() == d.subscription; });
        });
  });
}

void Message_router::send(Message* message) {
  if (message == nullptr) return;
  std::vector<std::shared_ptr<Subscription>> receivers;
  {
    std::lock_guard<std::recursive_mutex> guard(lock_m);
    for (const auto& sub : subscriptions_m)
      if (sub->name == message->get_name()) receivers.push_back(sub);
  }
  Delivery_registry& registry = deliveries();
  const std::thread::id self = std::this_thread::get_id();
  for (const auto& sub : receivers) {
    {
      std::lock_guard<std::mutex> guard(registry.lock);
      if (!sub->active) continue;
      registry.running.push_back({sub.get(), self});
    }
    ++delivery_depth;
    sub->callback(message, sub->context);
    --delivery_depth;
    {
      std::lock_guard<std::mutex> guard(registry.lock);
      const auto it = std::find_if(registry.running.rbegin(), registry.running.rend(),
                                   [&](const Running_delivery& d) {
                                     return d.subscription == sub.get() && d.thread == self;
                                   });
      if (it != registry.running.rend()) registry.running.erase(std::next(it).base());
    }
    registry.finished.notify_all();
  }
}

int Message_router::subscriber_count(const std::string& name) const {
  std::lock_guard<std::recursive_mutex> guard(lock_m);
  return static_cast<int>(std::count_if(subscriptions_m.begin(), subscriptions_m.end(),
                                        [&](const auto& s) { return s->name == name; }));
}
