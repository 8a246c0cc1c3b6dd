/*
 * Checks the order in which the router delivers messages, and what happens when handlers
 * subscribe, unsubscribe or send during a delivery. Receivers write "receiver:message" into one
 * shared log, so a single comparison shows both who was called and in which order. The last tests
 * cover payloads, which travel either as packed text or as a pointer to an object.
 */
#include "host/message_router.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A subscriber that records its calls in a shared log and may run an action
// during delivery.
struct Receiver {
  std::string name;
  std::vector<std::string>* log = nullptr;
  std::function<void(Message*)> action;

  // The router takes a plain function and a context pointer, so the receiver travels as the
  // context. The call is logged before the action runs, which puts an outer message ahead of the
  // ones its handler sends.
  static void s_receive(Message* message, void* context) {
    auto* self = static_cast<Receiver*>(context);
    self->log->push_back(self->name + ":" + message->get_name());
    if (self->action) self->action(message);
  }
};

class Message_router_test : public testing::Test {
 protected:
  // Receivers are held by pointer because the router keeps their addresses; stored directly in the
  // vector, they would move when it grows.
  Receiver& make(const std::string& name) {
    receivers_m.push_back(std::make_unique<Receiver>());
    receivers_m.back()->name = name;
    receivers_m.back()->log = &log_m;
    return *receivers_m.back();
  }
  void subscribe(Receiver& r, const std::string& message, int priority = 0) {
    router_m.subscribe(message, &Receiver::s_receive, &r, priority);
  }
  void unsubscribe(Receiver& r, const std::string& message) {
    router_m.unsubscribe(message, &Receiver::s_receive, &r);
  }
  void send(const std::string& name) {
    Message message(name);
    router_m.send(&message);
  }

  Message_router router_m;
  std::vector<std::string> log_m;
  std::vector<std::unique_ptr<Receiver>> receivers_m;
};

TEST_F(Message_router_test, DeliversByPriorityThenSubscriptionOrder) {
  subscribe(make("low"), "m", -1);
  subscribe(make("zero1"), "m", 0);
  subscribe(make("high1"), "m", 5);
  subscribe(make("zero2"), "m", 0);
  subscribe(make("high2"), "m", 5);
  // The highest priority of them all, but under another name: it must neither be called nor
  // counted for "m".
  subscribe(make("other"), "n", 9);
  send("m");
  EXPECT_EQ(log_m, (std::vector<std::string>{"high1:m", "high2:m", "zero1:m", "zero2:m", "low:m"}));
  EXPECT_EQ(router_m.subscriber_count("m"), 5);
}

// Removing the running subscriber must not make the delivery skip the one after it.
TEST_F(Message_router_test, SelfUnsubscribeDuringDelivery) {
  Receiver& once = make("once");
  Receiver& after = make("after");
  once.action = [&](Message*) { unsubscribe(once, "m"); };
  subscribe(once, "m");
  subscribe(after, "m");
  send("m");
  send("m");
  EXPECT_EQ(log_m, (std::vector<std::string>{"once:m", "after:m", "after:m"}));
}

// A delivery already under way must still notice the removal, and go on to the third subscriber.
TEST_F(Message_router_test, UnsubscribingALaterSubscriberDuringDeliverySkipsIt) {
  Receiver& first = make("first");
  Receiver& second = make("second");
  Receiver& third = make("third");
  first.action = [&](Message*) { unsubscribe(second, "m"); };
  subscribe(first, "m");
  subscribe(second, "m");
  subscribe(third, "m");
  send("m");
  EXPECT_EQ(log_m, (std::vector<std::string>{"first:m", "third:m"}));
}

TEST_F(Message_router_test, SubscribingDuringDeliveryTakesEffectFromTheNextMessage) {
  Receiver& first = make("first");
  Receiver& late = make("late");
  first.action = [&](Message*) {
    // The count is 1 during the first message alone, so late is subscribed once. Its priority of
    // 10 would put it ahead of first, which shows from the second message on.
    if (router_m.subscriber_count("m") == 1) subscribe(late, "m", 10);
  };
  subscribe(first, "m");
  send("m");
  EXPECT_EQ(log_m, (std::vector<std::string>{"first:m"}));
  send("m");
  EXPECT_EQ(log_m, (std::vector<std::string>{"first:m", "late:m", "first:m"}));
}

// Receiver a shares its name "m" with b and its context with its own subscription to "n"; both of
// those must survive the removal.
TEST_F(Message_router_test, UnsubscribeMatchesNameCallbackAndContext) {
  Receiver& a = make("a");
  Receiver& b = make("b");
  subscribe(a, "m");
  subscribe(b, "m");
  subscribe(a, "n");
  unsubscribe(a, "m");
  send("m");
  send("n");
  EXPECT_EQ(log_m, (std::vector<std::string>{"b:m", "a:n"}));
}

// The inner message is delivered before the outer send returns, so the router must be able to be
// entered again from a handler.
TEST_F(Message_router_test, SendingFromAHandlerDeliversTheInnerMessage) {
  Receiver& outer = make("outer");
  Receiver& inner = make("inner");
  outer.action = [&](Message* message) {
    if (message->get_name() == "m") send("n");
  };
  subscribe(outer, "m");
  subscribe(inner, "n");
  send("m");
  EXPECT_EQ(log_m, (std::vector<std::string>{"outer:m", "inner:n"}));
}

TEST_F(Message_router_test, NullMessageAndNullCallbackAreIgnored) {
  router_m.send(nullptr);
  router_m.subscribe("m", nullptr, nullptr);
  EXPECT_EQ(router_m.subscriber_count("m"), 0);
}

// A payload that travels as text.
class Level_data : public Message_data {
 public:
  explicit Level_data(int level = 0) : level_m(level) {}
  void pack_data(std::string& text) const override { text = "level=" + std::to_string(level_m); }
  // Returns 1 when the text was taken and 0 when it is not in this form, leaving the level as it
  // was.
  int extract_data(const std::string& text) override {
    // Starting rfind at position 0 makes it a prefix test; the number then begins after the six
    // characters of "level=".
    if (text.rfind("level=", 0) != 0) return 0;
    level_m = std::stoi(text.substr(6));
    return 1;
  }
  int level_m;
};

TEST_F(Message_router_test, PackedTextAndObjectPayloadsReachTheReceiver) {
  Receiver& r = make("r");
  // Neither a sent level nor the default of 0, so a handler that never unpacked anything would
  // show.
  int extracted = -1;
  Message_data* object = nullptr;
  r.action = [&](Message* message) {
    // Decides by the form of the payload: text is unpacked into a local object, otherwise the
    // sender's pointer is taken.
    if (message->has_packed_data()) {
      Level_data data;
      if (data.extract_data(message->get_packed_data()) != 0) extracted = data.level_m;
    } else {
      object = message->get_data();
    }
  };
  subscribe(r, "image_info_level");

  std::string packed;
  Level_data(3).pack_data(packed);
  Message as_text("image_info_level", packed);
  router_m.send(&as_text);
  EXPECT_EQ(extracted, 3);

  Level_data payload(7);
  Message as_object("image_info_level", &payload);
  EXPECT_FALSE(as_object.has_packed_data());
  router_m.send(&as_object);
  // The same address arrives, not a copy, so the payload has to live until the delivery is over.
  EXPECT_EQ(object, &payload);

  Message bare("image_info_level");
  EXPECT_EQ(bare.get_data(), nullptr);
  EXPECT_FALSE(bare.has_packed_data());
}

TEST(Message_data, BaseHasNoPayload) {
  Message_data data;
  // Starts with content, so the check shows that pack_data writes the text instead of leaving it
  // alone.
  std::string text = "x";
  data.pack_data(text);
  EXPECT_EQ(text, "");
  EXPECT_EQ(data.extract_data("anything"), 0);
}

}  // namespace
