// Library-wide state used from several threads at once: the log, the
// message router, the overlay type registry, the clipboard and the font-size
// limits. These tests are meant for the ThreadSanitizer build as much as for
// their own checks.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "host/clipboard.h"
#include "host/message_router.h"
#include "host/qk_log.h"
#include "info/fontsize.h"
#include "overlay/overlay.h"
#include "overlay/overlay_registry.h"

namespace {

constexpr int thread_count = 4;

template <class Work>
void run_in_threads(int count, Work work) {
  std::vector<std::thread> threads;
  for (int t = 0; t < count; ++t) threads.emplace_back(work, t);
  for (auto& thread : threads) thread.join();
}

// Restores the error stream even when a check fails.
struct Log_stream_guard {
  ~Log_stream_guard() { qk_set_log_stream(nullptr); }
};

TEST(Concurrency, LogLinesFromManyThreadsStayWhole) {
  constexpr int per_thread = 200;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), &std::fclose);
  ASSERT_NE(file, nullptr);
  Log_stream_guard guard;
  qk_set_log_stream(file.get());
  run_in_threads(thread_count, [](int t) {
    for (int i = 0; i < per_thread; ++i)
      qk_logf(qk_log_level::warning, "Concurrency::log", "thread %d line %d", t, i);
  });
  qk_set_log_stream(nullptr);

  std::rewind(file.get());
  const std::regex line_form(
      R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} T\d+ Concurrency::log - WARNING - thread \d line \d+)");
  std::vector<int> seen(thread_count, 0);
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, file.get()) != nullptr) {
    std::string line(buffer);
    ASSERT_FALSE(line.empty());
    ASSERT_EQ(line.back(), '\n') << line;
    line.pop_back();
    ASSERT_TRUE(std::regex_match(line, line_form)) << line;
    ++seen[line[line.find("thread ") + 7] - '0'];
  }
  for (int t = 0; t < thread_count; ++t) EXPECT_EQ(seen[t], per_thread) << "thread " << t;
  EXPECT_EQ(qk_get_global_log_level(), qk_log_level::warning);
}

// Each thread owns a counter and a message name; a shared name reaches every
// subscriber at the time. Once unsubscribe has returned, no delivery may
// reach the context any more, not even one another thread had begun: the
// owner is free to destroy it.
struct Receiver {
  std::atomic<int> own_calls{0};
  std::atomic<bool> unsubscribed{false};
  std::atomic<int> calls_after_unsubscribe{0};
};

void count_call(Message*, void* context) {
  auto* receiver = static_cast<Receiver*>(context);
  std::this_thread::yield();  // widens the window a late delivery falls into
  if (receiver->unsubscribed) ++receiver->calls_after_unsubscribe;
  ++receiver->own_calls;
}

TEST(Concurrency, RouterSubscribeSendUnsubscribeFromThreads) {
  constexpr int rounds = 300;
  Message_router router;
  std::vector<Receiver> receivers(thread_count);
  std::atomic<bool> stop{false};
  std::thread sender([&] {
    Message shared("concurrency_shared");
    while (!stop) router.send(&shared);
  });
  run_in_threads(thread_count, [&](int t) {
    Receiver& receiver = receivers[t];
    const std::string own = "concurrency_own_" + std::to_string(t);
    for (int i = 0; i < rounds; ++i) {
      receiver.unsubscribed = false;
      receiver.own_calls = 0;
      router.subscribe(own, &count_call, &receiver, t % 2);
      router.subscribe("concurrency_shared", &count_call, &receiver, t);
      Message message(own);
      router.send(&message);
      EXPECT_GE(receiver.own_calls.load(), 1);
      router.unsubscribe("concurrency_shared", &count_call, &receiver);
      router.unsubscribe(own, &count_call, &receiver);
      receiver.unsubscribed = true;
      router.send(&message);
    }
  });
  stop = true;
  sender.join();
  EXPECT_EQ(router.subscriber_count("concurrency_shared"), 0);
  for (int t = 0; t < thread_count; ++t)
    EXPECT_EQ(receivers[t].calls_after_unsubscribe.load(), 0) << "thread " << t;
}

// Handlers that unsubscribe themselves while the same message is being
// delivered on another thread: neither may wait for the other.
void unsubscribe_self(Message*, void* context) {
  auto* router = static_cast<Message_router*>(context);
  router->unsubscribe("concurrency_once", &unsubscribe_self, context);
}

TEST(Concurrency, HandlersUnsubscribingThemselvesOnTwoThreadsReturn) {
  constexpr int rounds = 300;
  for (int i = 0; i < rounds; ++i) {
    Message_router router;
    router.subscribe("concurrency_once", &unsubscribe_self, &router);
    run_in_threads(2, [&](int) {
      Message message("concurrency_once");
      router.send(&message);
    });
    EXPECT_EQ(router.subscriber_count("concurrency_once"), 0);
  }
}

std::unique_ptr<QK_Overlay> make_no_overlay(Image_view*, Tagparse*) { return nullptr; }

TEST(Concurrency, RegistryTakesRegistrationsWhileBeingRead) {
  constexpr int per_thread = 50;
  std::atomic<int> accepted{0};
  run_in_threads(thread_count, [&](int t) {
    for (int i = 0; i < per_thread; ++i) {
      // Every thread tries the same names; exactly one registration wins.
      if (register_overlay_type("concurrency_test_" + std::to_string(i), &make_no_overlay))
        ++accepted;
      EXPECT_TRUE(is_registered_overlay_type("concurrency_test_" + std::to_string(i)));
      EXPECT_EQ(make_overlay("concurrency_test_none", nullptr, nullptr), nullptr);
      if (t == 0) {
        EXPECT_FALSE(registered_overlay_types().empty());
      }
    }
  });
  EXPECT_EQ(accepted.load(), per_thread);
}

TEST(Concurrency, ClipboardKeepsOneWholeText) {
  constexpr int rounds = 200;
  Clipboard clipboard;
  std::vector<std::string> texts;
  for (int t = 0; t < thread_count; ++t)
    texts.push_back(std::string(64, static_cast<char>('a' + t)));
  run_in_threads(thread_count, [&](int t) {
    for (int i = 0; i < rounds; ++i) {
      if (!clipboard.open()) continue;  // another thread has it open
      clipboard.empty();
      char* block = clipboard.allocate(texts[t].size() + 1);
      if (block != nullptr) {
        std::copy(texts[t].begin(), texts[t].end(), block);
        block[texts[t].size()] = '\0';
        clipboard.set_data(1, block);
      }
      clipboard.close();
      (void)clipboard.get_text(1);
    }
  });
  const std::string text = clipboard.get_text(1);
  EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
}

TEST(Concurrency, FontSizesWhileTheLimitsChange) {
  constexpr int rounds = 500;
  run_in_threads(thread_count, [](int t) {
    for (int i = 0; i < rounds; ++i) {
      if (t == 0) {
        clear_fontsize();
        set_fontsize(nullptr);
      } else {
        const int size = get_fontsize("medium", 512 * 512, i % 2);
        EXPECT_GT(size, 0);
      }
    }
  });
  clear_fontsize();
}

}  // namespace
