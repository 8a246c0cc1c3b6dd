// Named messages between the parts of the application.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Payload of a message. A payload that travels as text packs itself into a
// string and is rebuilt from it with extract_data.
class Message_data {
 public:
  virtual ~Message_data() = default;
  virtual void pack_data(std::string& text) const { text.clear(); }
  virtual int extract_data(const std::string& /*text*/) { return 0; }
};

class Message {
 public:
  explicit Message(std::string name, Message_data* data = nullptr)
      : name_m(std::move(name)), data_m(data) {}
  Message(std::string name, std::string packed_text)
      : name_m(std::move(name)), packed_m(std::move(packed_text)), has_packed_m(true) {}

  const std::string& get_name() const { return name_m; }
  // The payload object (not owned), or null.
  Message_data* get_data() const { return data_m; }
  // Packed text of a payload that arrived as text.
  bool has_packed_data() const { return has_packed_m; }
  const std::string& get_packed_data() const { return packed_m; }

 private:
  std::string name_m;
  Message_data* data_m = nullptr;
  std::string packed_m;
  bool has_packed_m = false;
};

using Message_callback = void (*)(Message* message, void* context);

// Delivers each message synchronously to the subscribers of its name, in
// order of priority (higher first) and then of subscription. A handler may
// subscribe or unsubscribe anything during delivery: a subscription removed
// during delivery is not called afterwards, one added is called from the
// next message on.
class Message_router {
 public:
  virtual ~Message_router() = default;
  virtual void subscribe(const std::string& name, Message_callback callback, void* context,
                         int priority = 0, int domain = 0);
  virtual void unsubscribe(const std::string& name, Message_callback callback, void* context);
  virtual void send(Message* message);
  int subscriber_count(const std::string& name) const;

 private:
  struct Subscription {
    std::string name;
    Message_callback callback = nullptr;
    void* context = nullptr;
    int priority = 0;
    int domain = 0;
    std::atomic<bool> active{true};
  };
  mutable std::recursive_mutex lock_m;
  std::vector<std::shared_ptr<Subscription>> subscriptions_m;
};
