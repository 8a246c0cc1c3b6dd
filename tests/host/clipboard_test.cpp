/*
 * Checks the clipboard's block protocol: open, empty, allocate, fill, hand over with set_data,
 * close, then read by format number. The tests cover who owns a block at each stage, what is
 * refused while the clipboard is closed, and how a failed allocation is reported. The last test
 * swaps the clipboard that the whole process uses, and has to put it back.
 */
#include "host/clipboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The usual desktop sequence with a text of any length.
void put_text(Clipboard& clipboard, unsigned format, const std::string& text) {
  // A failed ASSERT returns from this helper only, not from the calling test.
  ASSERT_TRUE(clipboard.open());
  clipboard.empty();
  // One byte more for the terminating NUL, which get_text needs to find the end.
  char* block = clipboard.allocate(text.size() + 1);
  ASSERT_NE(block, nullptr);
  std::memcpy(block, text.c_str(), text.size() + 1);
  clipboard.set_data(format, block);
  clipboard.close();
}

// The empty text still occupies a block of one byte, so has_data must be true for it too.
TEST(Clipboard, ShortAndLongTextsArrive) {
  Clipboard clipboard;
  for (const std::string& text :
       {std::string(), std::string("<a>1</a>\n"), std::string(5000, 'x')}) {
    put_text(clipboard, 49161, text);
    EXPECT_TRUE(clipboard.has_data(49161));
    EXPECT_EQ(clipboard.get_text(49161), text);
  }
}

TEST(Clipboard, EachAllocationIsItsOwnBlock) {
  Clipboard clipboard;
  ASSERT_TRUE(clipboard.open());
  char* first = clipboard.allocate(4);
  char* second = clipboard.allocate(4);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  std::memcpy(first, "one", 4);
  std::memcpy(second, "two", 4);
  clipboard.set_data(1, first);
  clipboard.set_data(2, second);
  clipboard.close();
  EXPECT_EQ(clipboard.get_text(1), "one");
  EXPECT_EQ(clipboard.get_text(2), "two");
}

TEST(Clipboard, TextEndsAtItsNulByte) {
  Clipboard clipboard;
  ASSERT_TRUE(clipboard.open());
  char* block = clipboard.allocate(8);
  ASSERT_NE(block, nullptr);
  // Six bytes are a, b, NUL, c, d and the literal's own NUL; reading stops at the first NUL.
  std::memcpy(block, "ab\0cd", 6);
  clipboard.set_data(1, block);
  clipboard.close();
  EXPECT_EQ(clipboard.get_text(1), "ab");
}

// Opening does not nest: the refused second open needs no close of its own.
TEST(Clipboard, OpensOnceAtATime) {
  Clipboard clipboard;
  EXPECT_TRUE(clipboard.open());
  EXPECT_FALSE(clipboard.open());
  clipboard.close();
  EXPECT_TRUE(clipboard.open());
  clipboard.close();
}

TEST(Clipboard, EmptyingNeedsTheClipboardOpen) {
  Clipboard clipboard;
  put_text(clipboard, 1, "kept");
  clipboard.empty();  // not open: nothing happens
  EXPECT_EQ(clipboard.get_text(1), "kept");
  ASSERT_TRUE(clipboard.open());
  clipboard.empty();
  clipboard.close();
  EXPECT_FALSE(clipboard.has_data(1));
}

// Every attempt uses format 1, so the one check at the end covers the foreign pointer, the null
// pointer and the discarded block.
TEST(Clipboard, DataIsOnlyAcceptedFromOwnBlocksWhileOpen) {
  Clipboard clipboard;
  char foreign[4] = "abc";
  ASSERT_TRUE(clipboard.open());
  clipboard.set_data(1, foreign);
  clipboard.set_data(1, nullptr);
  char* block = clipboard.allocate(4);
  ASSERT_NE(block, nullptr);
  std::memcpy(block, "xyz", 4);
  clipboard.close();             // the block was never handed over: discarded
  clipboard.set_data(1, block);  // and is no longer known
  EXPECT_FALSE(clipboard.has_data(1));
}

TEST(Clipboard, ImpossibleAllocationFails) {
  Clipboard clipboard;
  // Half of the size range is more than can be allocated; failure must come back as nullptr, which
  // put_text tests for.
  EXPECT_EQ(clipboard.allocate(static_cast<std::size_t>(-1) / 2), nullptr);
}

TEST(Clipboard, AnInstalledClipboardReplacesTheProcessOne) {
  Clipboard own;
  Clipboard& process = qk_get_clipboard();
  qk_set_clipboard(&own);
  EXPECT_EQ(&qk_get_clipboard(), &own);
  // Null brings the process clipboard back. This must happen before own goes out of scope, since
  // the installed one is held by address.
  qk_set_clipboard(nullptr);
  EXPECT_EQ(&qk_get_clipboard(), &process);
}

}  // namespace
