// The record store and its file: exact round trips of any bytes, the
// temporary-file-then-rename save, and malformed files refused whole.
#include "viewer/record_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/viewer/viewer_test_support.h"
#include "viewer/atomic_file.h"

namespace {

// Fills a store with content that is hard to write and read back: line breaks, tabs, markup
// characters, bytes outside ASCII, outer spaces, an empty value, a record without keys, and image
// numbers with gaps (0, 2 and 4).
class Record_files : public ::testing::Test {
 protected:
  void SetUp() override {
    // Id 3 is created before id 1 on purpose: a store that listed records in order of creation
    // would fail the check on get_records(0)[0].
    Pipe_overlay& a = store_.create_record(0, 3);
    a.put_value("type", "annotation_text");
    // The literal %41 has to come back as three characters; a loader that took it for an escape of
    // its own would turn it into "A".
    a.put_value("text", "two\nlines <with> & \"marks\"\t%41 \xB0\xB2");
    a.put_value("blank", "  leading and trailing  ");
    a.put_value("empty", "");
    Pipe_overlay& b = store_.create_record(0, 1);
    b.put_value("type", "measure_distance");
    b.put_value("res", "12.5 mm");
    store_.create_record(4, 0).put_value("type", "annotation_line");
    store_.create_record(2, 5);  // a record without keys
  }
  Temp_dir dir_;
  Record_store store_;
};

TEST_F(Record_files, SavedRecordsReloadIdentically) {
  const std::string path = dir_.file("records.txt");
  std::string error;
  ASSERT_TRUE(store_.save_file(path, error)) << error;
  Record_store loaded;
  ASSERT_TRUE(loaded.load_file(path, error)) << error;
  EXPECT_TRUE(loaded.same_records(store_));
  // These values are also compared directly, so the test does not rest on same_records alone.
  EXPECT_STREQ(loaded.get_record(0, 3)->get_value("text"),
               "two\nlines <with> & \"marks\"\t%41 \xB0\xB2");
  EXPECT_STREQ(loaded.get_record(0, 3)->get_value("blank"), "  leading and trailing  ");
  EXPECT_EQ(loaded.get_records(0)[0]->get_id(), 1u);  // in order of id
  // Saving the reloaded store gives the same bytes.
  const std::string again = dir_.file("again.txt");
  ASSERT_TRUE(loaded.save_file(again, error)) << error;
  // The first store got its records in the order 3, 1 and the second got them from the file, so
  // equal bytes show that the output does not depend on how a store was filled.
  EXPECT_EQ(file_text(again), file_text(path));
  // The highest id stored for image 0 is 3, so loading has to move the counter on to 4.
  EXPECT_EQ(loaded.allocate_id(0), 4);  // above every stored id
}

TEST_F(Record_files, SavingReplacesTheFileWholeThroughATemporaryFile) {
  const std::string path = dir_.file("records.txt");
  std::string error;
  ASSERT_TRUE(write_file_atomically(path, "old content", error));
  ASSERT_TRUE(store_.save_file(path, error)) << error;
  // The single entry shows both that the old file was replaced under its own name and that no
  // temporary file stayed beside it.
  EXPECT_EQ(directory_entries(dir_.path()), std::vector<std::string>{"records.txt"});

  // A writer that fails half-way leaves the old file as it was and no
  // temporary file behind.
  const std::string before = file_text(path);
  std::vector<std::string> while_writing;
  // The writer succeeds with its first write and then returns false, so there is partial output to
  // discard. Its reason comes back through error with the target path in front.
  EXPECT_FALSE(replace_file_atomically(
      path,
      [&](Output_stream& out, std::string& why) {
        EXPECT_TRUE(out.write("half of it"));
        // The folder is listed from inside the writer because the temporary file exists only while
        // the replacement is under way.
        while_writing = directory_entries(dir_.path());
        why = "disk full";
        return false;
      },
      error));
  EXPECT_EQ(error, path + ": disk full");
  ASSERT_EQ(while_writing.size(), 2u);  // the temporary beside the target
  EXPECT_EQ(file_text(path), before);
  EXPECT_EQ(directory_entries(dir_.path()), std::vector<std::string>{"records.txt"});

  // A target that cannot be replaced (a directory) is reported by name.
  std::filesystem::create_directory(dir_.file("taken"));
  EXPECT_FALSE(store_.save_file(dir_.file("taken"), error));
  EXPECT_NE(error.find(dir_.file("taken")), std::string::npos) << error;
  // Here the parent folder is missing, so the save fails without creating it; the listing below
  // would show a new "no" entry.
  EXPECT_FALSE(store_.save_file(dir_.file("no/such/dir/records.txt"), error));
  EXPECT_EQ(directory_entries(dir_.path()), (std::vector<std::string>{"records.txt", "taken"}));
}

// Saving over a link replaced the link by a file and left the file it named
// stale; saving over a pipe or a device replaced it (as root, even
// /dev/null). A link is followed now, and anything but a file is refused.
TEST_F(Record_files, SavingFollowsLinksAndRefusesWhatIsNotAFile) {
  std::string error;
  std::ofstream(dir_.file("real.txt")) << "old";
  // The link target is relative, so it has to be resolved against the folder of the link and not
  // the working directory of the test.
  std::filesystem::create_symlink("real.txt", dir_.file("link.txt"));
  ASSERT_TRUE(store_.save_file(dir_.file("link.txt"), error)) << error;
  // Both halves matter: the link is still a link, and the file it names now holds the records.
  EXPECT_TRUE(std::filesystem::is_symlink(dir_.file("link.txt")));
  Record_store loaded;
  ASSERT_TRUE(loaded.load_file(dir_.file("real.txt"), error)) << error;
  EXPECT_TRUE(loaded.same_records(store_));

  ASSERT_EQ(mkfifo(dir_.file("pipe").c_str(), 0600), 0);
  // Making a device node usually needs privileges, so failure here drops that case instead of
  // failing the test.
  const bool have_device = mknod(dir_.file("null").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
  for (const char* name : {"pipe", "null"}) {
    if (std::string(name) == "null" && !have_device) continue;  // not allowed to make one here
    SCOPED_TRACE(name);
    EXPECT_FALSE(store_.save_file(dir_.file(name), error));
    EXPECT_NE(error.find("not a file to replace"), std::string::npos) << error;
    struct stat st {};
    // lstat looks at the entry itself, so a regular file put in place of the pipe or device would
    // be noticed.
    ASSERT_EQ(lstat(dir_.file(name).c_str(), &st), 0);
    EXPECT_FALSE(S_ISREG(st.st_mode));
  }
}

TEST_F(Record_files, MalformedFilesAreRefusedAndLeaveTheStoreAsItWas) {
  struct Case {
    const char* name;
    const char* text;
    const char* words;
  };
  // Each text is paired with words its error has to contain, so a file refused for a different
  // reason still fails the case. The huge id, 99999999999, is above 4294967295, the largest value
  // 32 bits can hold.
  const Case cases[] = {
      {"not tagged text", "<overlay_records><image>", "line 1: unclosed tag"},
      {"other root", "<records></records>", "expected one <overlay_records>"},
      {"two roots", "<overlay_records></overlay_records><overlay_records></overlay_records>",
       "expected one"},
      {"image without index", "<overlay_records><image></image></overlay_records>",
       "valid <index>"},
      {"bad index", "<overlay_records><image><index>-1</index></image></overlay_records>",
       "valid <index>"},
      {"stray element",
       "<overlay_records><image><index>0</index><junk>1</junk></image></overlay_records>",
       "holds <junk>"},
      {"record without id",
       "<overlay_records><image><index>0</index><record></record></image></overlay_records>",
       "no valid <id>"},
      {"huge id",
       "<overlay_records><image><index>0</index><record><id>99999999999</id></record></image>"
       "</overlay_records>",
       "no valid <id>"},
      {"entry without value",
       "<overlay_records><image><index>0</index><record><id>1</id><entry><key>a</key></entry>"
       "</record></image></overlay_records>",
       "not an <entry> with <key> and <value>"},
      {"repeated key",
       "<overlay_records><image><index>0</index><record><id>1</id>"
       "<entry><key>a</key><value>1</value></entry><entry><key>a</key><value>2</value></entry>"
       "</record></image></overlay_records>",
       "repeats the key \"a\""},
      {"duplicate id",
       "<overlay_records><image><index>0</index><record><id>1</id></record>"
       "<record><id>1</id></record></image></overlay_records>",
       "two records with id 1"},
      {"duplicate image",
       "<overlay_records><image><index>0</index></image><image><index>0</index></image>"
       "</overlay_records>",
       "appears twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_.file("bad.txt");
    std::ofstream(path, std::ios::trunc) << c.text;
    // Each case loads into a fresh copy of the filled store. Some texts hold a valid part before
    // the bad one, such as the first record of "duplicate id", and the comparison below shows that
    // none of it got in.
    Record_store store = store_;
    std::string error;
    EXPECT_FALSE(store.load_file(path, error));
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // message begins with the path.
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.words), std::string::npos) << error;
    EXPECT_TRUE(store.same_records(store_));
  }
  std::string error;
  Record_store store;
  EXPECT_FALSE(store.load_file(dir_.file("missing.txt"), error));
  EXPECT_NE(error.find("missing.txt: cannot open"), std::string::npos) << error;
}

TEST(Record_store, IdsAreTheHostsAndNeverReused) {
  Record_store store;
  EXPECT_EQ(store.allocate_id(0), 0);
  EXPECT_EQ(store.allocate_id(0), 1);
  EXPECT_EQ(store.allocate_id(1), 0);  // per image
  // A record created with a chosen id moves the counter past it: ids 0 and 1 were handed out, then
  // 10 is taken, so the next is 11.
  store.create_record(0, 10);
  EXPECT_EQ(store.allocate_id(0), 11);
  EXPECT_TRUE(store.remove_record(0, 10));
  EXPECT_FALSE(store.remove_record(0, 10));
  // Removing record 10 does not turn the counter back, and 11 counts as used although no record
  // was created with it.
  EXPECT_EQ(store.allocate_id(0), 12);
  EXPECT_EQ(store.get_record(0, 10), nullptr);
  // A creation and a removal came before this call, yet the count is expected to be 1 after it. Id
  // 1 was only allocated and has no record.
  store.record_changed(0, 1);
  EXPECT_EQ(store.get_change_count(), 1);
}

}  // namespace
