// The output files of a run: replaced all together or not at all under a
// write layer that fails at each of its calls in turn, targets that are not
// files refused, links followed, one file never named twice nor an input
// replaced, stale temporaries swept and temporaries removed when a signal
// ends the process.
#include "viewer/output_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "apps/overlay_viewer/viewer_session.h"
#include "tests/viewer/viewer_test_support.h"
#include "viewer/atomic_file.h"
#include "viewer/cairo_display.h"
#include "viewer/record_store.h"
#include "viewer/temporary_files.h"

namespace {

namespace fs = std::filesystem;

enum class Fault { no_space, io_error, short_write };

// The system calls, but the `fail_at`-th one fails: with ENOSPC or EIO, or
// (for short_write) the `fail_at`-th write writes half of what it is given.
class Faulty_io : public File_io {
 public:
  Faulty_io(Fault fault, int fail_at) : fault_m(fault), fail_at_m(fail_at) {}
  // False after a run means the run made fewer calls than `fail_at`; the sweeps below take that as
  // the sign that they have passed the last call.
  bool fired() const { return fired_m; }

  int open(const char* path, int flags, mode_t mode) override {
    return fails() ? -1 : File_io::open(path, flags, mode);
  }
  ssize_t write(int fd, const void* data, std::size_t size) override {
    // Under short_write only writes are counted, so the count is kept here; fails() returns before
    // it touches calls_m in that mode.
    if (fault_m == Fault::short_write) {
      // Half of one byte would be a write of nothing, so a single byte goes through whole and the
      // fault does not fire.
      if (++calls_m == fail_at_m && size > 1) {
        fired_m = true;
        // The halved count is a success as far as the caller can tell: given 4096 bytes it gets
        // 2048 back and has to offer the other 2048 itself.
        return File_io::write(fd, data, size / 2);
      }
      return File_io::write(fd, data, size);
    }
    return fails() ? -1 : File_io::write(fd, data, size);
  }
  int fchmod(int fd, mode_t mode) override { return fails() ? -1 : File_io::fchmod(fd, mode); }
  int fsync(int fd) override { return fails() ? -1 : File_io::fsync(fd); }
  int close(int fd) override {
    // The descriptor is really closed even when failure is reported; otherwise each such run in a
    // sweep of up to 499 would leak one.
    if (fails()) {
      File_io::close(fd);  // the descriptor is gone whatever close reports
      return -1;
    }
    return File_io::close(fd);
  }
  int link(const char* from, const char* to) override {
    return fails() ? -1 : File_io::link(from, to);
  }
  int rename(const char* from, const char* to) override {
    return fails() ? -1 : File_io::rename(from, to);
  }

 private:
  // One counter serves every kind of call, so a number picks a call by its place in the run,
  // whether it is an open, a write or a rename.
  bool fails() {
    // The test is for equality, so exactly one call fails and later ones reach the system again,
    // including those made while the failure is being cleaned up. The || stops before the
    // increment for short_write, which leaves the counting to write().
    if (fault_m == Fault::short_write || ++calls_m != fail_at_m) return false;
    fired_m = true;
    // The reason has to be in errno, as after a real failed call: the sweep looks for its strerror
    // text in the reported error.
    errno = fault_m == Fault::no_space ? ENOSPC : EIO;
    return true;
  }

  Fault fault_m;
  int fail_at_m;
  // Incremented before it is compared, so `fail_at` 1 means the very first call.
  int calls_m = 0;
  bool fired_m = false;
};

class Output_files : public ::testing::Test {
 protected:
  void SetUp() override {
    // The texts alone come to 19,092 bytes: 9 of 46, 90 of 47 and 301 of 48 characters. That gives
    // the records file some real length to be cut short in.
    for (int i = 1; i <= 400; ++i) {
      Pipe_overlay& record = store_.create_record(0, i);
      record.put_value("type", "annotation_text");
      record.put_value("text", "note " + std::to_string(i) + std::string(40, 'x'));
    }
    display_.add_line(QK_Line(2, 3, 60, 40));
    records_ = dir_.file("records.txt");
    png_ = dir_.file("view.png");
  }
  // Records and PNG through one set, as a render run writes them.
  bool write_both(File_io& io, std::string& error) {
    // The set lives only inside this call, so whatever its destructor does has been done by the
    // time a test looks at the directory.
    Output_set outputs(io);
    // The && chain stops at the first step that fails: commit is reached only when both files were
    // added, and `error` keeps the words of the step that failed.
    return outputs.add(
               records_,
               [this](Output_stream& out, std::string& why) { return store_.write_to(out, why); },
               error) &&
           outputs.add(
               png_,
               [this](Output_stream& out, std::string& why) {
                 return display_.write_png(out, why);
               },
               error) &&
           outputs.commit(error);
  }
  void put_previous_files() {
    // The unnamed stream is closed at the end of its statement, so the text is in the file before
    // the run under test starts.
    std::ofstream(records_) << "previous records";
    std::ofstream(png_) << "previous picture";
  }
  void clear_directory() {
    // Only the entries go. The directory stays, since records_ and png_ are paths inside it and
    // are set once per test.
    for (const auto& entry : fs::directory_iterator(dir_.path())) fs::remove_all(entry.path());
  }
  Temp_dir dir_;
  Record_store store_;
  Cairo_display display_{64, 48};
  std::string records_;
  std::string png_;
};

// The expected text is built in memory by write_text, while the run goes through write_to, so a
// chunk lost or repeated on the way to the file shows as a difference.
std::string expected_records(const Record_store& store) {
  std::string text;
  store.write_text(text);
  return text;
}

// The eight-byte PNG signature; rfind with position 0 can match only at the start, which makes it
// a prefix test.
bool is_png(const std::string& bytes) { return bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0; }

// Fails call 1, then call 2 and so on, each on a freshly prepared directory, until a run ends
// without meeting its fault. If a run makes N calls, rounds 1 to N must fail and round N + 1 must
// succeed. Replacing two files takes more than one step, so some rounds fail late, and even then
// both old files must be back.
TEST_F(Output_files, AFailureAtAnyCallLeavesEveryPreviousFileAndNoTemporary) {
  const std::vector<std::string> both = {"records.txt", "view.png"};
  for (const Fault fault : {Fault::no_space, Fault::io_error}) {
    const char* reason = std::strerror(fault == Fault::no_space ? ENOSPC : EIO);
    for (const bool previous : {true, false}) {
      SCOPED_TRACE(std::string(reason) + (previous ? ", replacing files" : ", new files"));
      // Declared outside the loop because its last value is checked after it.
      int call = 1;
      for (;; ++call) {
        SCOPED_TRACE(call);
        // Keeps the sweep finite should the run go on meeting faults or making more and more
        // calls.
        ASSERT_LT(call, 500) << "the run never succeeded";
        clear_directory();
        if (previous) put_previous_files();
        Faulty_io io(fault, call);
        std::string error;
        const bool written = write_both(io, error);
        if (!io.fired()) {
          ASSERT_TRUE(written) << error;
          break;
        }
        // A fault that fired must be reported, even one in a late call such as close or fsync.
        ASSERT_FALSE(written);
        EXPECT_NE(error.find(reason), std::string::npos) << error;
        if (previous) {
          EXPECT_EQ(file_text(records_), "previous records");
          EXPECT_EQ(file_text(png_), "previous picture");
          // The exact list of names also catches a leftover temporary or backup beside the two
          // files.
          EXPECT_EQ(directory_entries(dir_.path()), both);
        } else {
          EXPECT_TRUE(directory_entries(dir_.path()).empty());
        }
      }
      // The loop ends one past the number of calls made, so this asks for at least 10 calls
      // through the faulty layer; fewer would suggest that the writing goes round it.
      EXPECT_GT(call, 10);  // every call was made to fail once
      // The directory is cleared at the start of a round, not at its end, so the files of the
      // successful last round are still here to be read.
      EXPECT_EQ(file_text(records_), expected_records(store_));
      EXPECT_TRUE(is_png(file_text(png_)));
      EXPECT_EQ(directory_entries(dir_.path()), both);
    }
  }
}

// A short write is not an error, so every round must succeed and give complete files. The round in
// which the fault no longer fires is checked too, and ends the loop.
TEST_F(Output_files, ShortWritesAreCarriedOnToTheEnd) {
  for (int call = 1;; ++call) {
    SCOPED_TRACE(call);
    ASSERT_LT(call, 500);
    clear_directory();
    Faulty_io io(Fault::short_write, call);
    std::string error;
    ASSERT_TRUE(write_both(io, error)) << error;
    EXPECT_EQ(file_text(records_), expected_records(store_));
    EXPECT_TRUE(is_png(file_text(png_)));
    if (!io.fired()) break;
  }
}

struct Target_case {
  const char* name;
  std::function<std::string(const Temp_dir&)> make;  // gives the target path
  // A part of the expected message; the message must also contain the path as it was given.
  const char* words;
};

TEST_F(Output_files, TargetsThatAreNotFilesAreRefusedAndLeftAlone) {
  const Target_case cases[] = {
      {"folder",
       [](const Temp_dir& d) {
         fs::create_directory(d.file("taken"));
         return d.file("taken");
       },
       "exists and is a folder, not a file to replace"},
      {"device", [](const Temp_dir&) { return std::string("/dev/null"); },
       "exists and is a character device, not a file to replace"},
      {"pipe",
       [](const Temp_dir& d) {
         // Opening a pipe for writing blocks until there is a reader, and there is none here, so a
         // check that opened the target would hang the test.
         mkfifo(d.file("pipe").c_str(), 0600);
         return d.file("pipe");
       },
       "exists and is a pipe"},
      {"link to a device",
       [](const Temp_dir& d) {
         fs::create_symlink("/dev/null", d.file("null"));
         return d.file("null");
       },
       "exists and is a character device"},
      {"link to nothing",
       [](const Temp_dir& d) {
         fs::create_symlink(d.file("missing"), d.file("dangling"));
         return d.file("dangling");
       },
       "a symbolic link to nothing"},
      {"missing folder", [](const Temp_dir& d) { return d.file("no/such/records.txt"); },
       "cannot write into"},
      {"no file name", [](const Temp_dir& d) { return d.file("sub") + "/"; }, "not a file name"},
  };
  for (const Target_case& c : cases) {
    SCOPED_TRACE(c.name);
    const Temp_dir dir;
    const std::string path = c.make(dir);
    // Taken after the target is made: the refusal must leave the target in place and add nothing
    // beside it.
    const auto before = directory_entries(dir.path());
    Output_set outputs;
    std::string error;
    // The refusal comes from add, so a run learns of a bad target before it commits anything.
    EXPECT_FALSE(outputs.add(
        path, [](Output_stream& out, std::string&) { return out.write("x"); }, error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find(c.words), std::string::npos) << error;
    EXPECT_EQ(directory_entries(dir.path()), before);
  }
  // /dev/null belongs to the whole system, and a rename over it by a privileged user would turn it
  // into an ordinary file; this makes sure it is still a device.
  struct stat st {};
  ASSERT_EQ(stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// A link is followed: the file it names is replaced, the link stays a link.
TEST_F(Output_files, ALinkedTargetIsReplacedThroughTheLink) {
  fs::create_directory(dir_.file("data"));
  std::ofstream(dir_.file("data/real.txt")) << "old";
  // A mode unlike the usual 0644 and 0600 defaults, so finding it on the new file shows that it
  // was carried over from the old one.
  chmod(dir_.file("data/real.txt").c_str(), 0640);
  // A relative link counts from the folder that holds the link, not from the working directory.
  fs::create_symlink("data/real.txt", dir_.file("link.txt"));
  std::string error;
  Output_set outputs;
  ASSERT_TRUE(outputs.add(
      dir_.file("link.txt"), [](Output_stream& out, std::string&) { return out.write("new"); },
      error))
      << error;
  ASSERT_TRUE(outputs.commit(error)) << error;
  EXPECT_TRUE(fs::is_symlink(dir_.file("link.txt")));
  EXPECT_EQ(file_text(dir_.file("data/real.txt")), "new");
  // No temporary may stay behind in the folder of the real file either.
  EXPECT_EQ(directory_entries(dir_.file("data")), std::vector<std::string>{"real.txt"});
  // The mask keeps the nine read, write and execute bits, so 0640 is compared without the set-id
  // and sticky bits.
  EXPECT_EQ(fs::status(dir_.file("data/real.txt")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(Output_files, OneFileCannotBeTwoOutputsHoweverSpelled) {
  fs::create_directory(dir_.file("d"));
  std::ofstream(dir_.file("d/a.txt")) << "records";
  fs::create_symlink("a.txt", dir_.file("d/alias.txt"));
  fs::create_hard_link(dir_.file("d/a.txt"), dir_.file("d/hard.txt"));
  // The directory's own name allows a spelling that climbs out of it and comes back in.
  const std::string name = dir_.path().filename().string();
  struct Case {
    std::string first;
    std::string second;
  };
  // In the first four pairs the file exists, and the hard link can be recognised only by the
  // file's identity, as its path is a different one. In the last two nothing exists yet, so the
  // match has to come from the folder and the name.
  const Case cases[] = {
      {dir_.file("d/a.txt"), dir_.file("d/./a.txt")},
      {dir_.file("d/a.txt"), dir_.file("d/../d/a.txt")},
      {dir_.file("d/a.txt"), dir_.file("d/alias.txt")},
      {dir_.file("d/a.txt"), dir_.file("d/hard.txt")},
      {dir_.file("d/new.txt"), dir_.file("d/../d/new.txt")},
      {dir_.file("d/new.txt"), dir_.file("../" + name + "/d/new.txt")},
  };
  const fs::path cwd = fs::current_path();
  fs::current_path(dir_.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second);
    Output_set outputs;
    std::string error;
    auto write = [](Output_stream& out, std::string&) { return out.write("x"); };
    ASSERT_TRUE(outputs.add(c.first, write, error)) << error;
    EXPECT_FALSE(outputs.add(c.second, write, error));
    EXPECT_EQ(error,
              c.second + ": the same file as " + c.first + "; each output needs a file of its own");
  }
  // The working directory belongs to the whole process, so later tests would otherwise run inside
  // a folder that is about to go.
  fs::current_path(cwd);
  EXPECT_EQ(file_text(dir_.file("d/a.txt")), "records");
}

TEST_F(Output_files, AnInputIsNeverAnOutput) {
  std::ofstream(dir_.file("study.dcm")) << "pixels";
  fs::create_symlink("study.dcm", dir_.file("alias.dcm"));
  auto write = [](Output_stream& out, std::string&) { return out.write("x"); };
  Output_set outputs;
  outputs.protect_input(dir_.file("study.dcm"));
  outputs.protect_input(dir_.file("not-there.dcm"));  // nothing to lose, nothing kept
  std::string error;
  // The input is refused both under its own name and through a link; the message names it as
  // protect_input was given it.
  for (const std::string& target : {dir_.file("study.dcm"), dir_.file("alias.dcm")}) {
    SCOPED_TRACE(target);
    EXPECT_FALSE(outputs.add(target, write, error));
    EXPECT_EQ(error, target + ": the same file as the input " + dir_.file("study.dcm") +
                         "; an output never replaces what the run reads");
  }
  // This path was protected while no file was there, so it is free to be an output.
  ASSERT_TRUE(outputs.add(dir_.file("not-there.dcm"), write, error)) << error;
  ASSERT_TRUE(outputs.commit(error)) << error;
  EXPECT_EQ(file_text(dir_.file("study.dcm")), "pixels");
  EXPECT_EQ(file_text(dir_.file("not-there.dcm")), "x");
}

// The images of a series folder are inputs; records kept beside them are
// not, so a window or a render can save them there.
TEST_F(Output_files, ASeriesFolderProtectsItsImagesNotItsOtherFiles) {
  fs::create_directory(dir_.file("series"));
  // A DICOM file with a preamble: 128 bytes of anything, then DICM at offset 128.
  std::string part10(128, '\0');
  part10 += "DICM";
  std::ofstream(dir_.file("series/part10.dcm"), std::ios::binary) << part10 << "rest";
  // Implicit little endian without a preamble: (0008,0005), 10 bytes, first.
  std::ofstream(dir_.file("series/raw.dcm"), std::ios::binary)
      << std::string("\x08\0\x05\0\x0a\0\0\0", 8) << "ISO_IR 100";
  std::ofstream(dir_.file("series/records.txt")) << "<overlay_records>\n";
  Viewer_options options;
  options.sources.push_back({Image_source::Kind::series, {dir_.file("series")}});
  Output_set outputs;
  // Has to come before the adds, since add is where a protected file is refused.
  protect_inputs(options, outputs);
  auto write = [](Output_stream& out, std::string&) { return out.write("x"); };
  std::string error;
  EXPECT_FALSE(outputs.add(dir_.file("series/part10.dcm"), write, error));
  EXPECT_FALSE(outputs.add(dir_.file("series/raw.dcm"), write, error));
  EXPECT_TRUE(outputs.add(dir_.file("series/records.txt"), write, error)) << error;
}

// Gives a process number that is no longer in use. Without the waitpid the child would stay a
// zombie, and its number would still look alive.
pid_t finished_process() {
  const pid_t child = fork();
  // _exit skips the exit handlers and stream buffers copied from the parent, which would otherwise
  // run or be written twice.
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

TEST_F(Output_files, TheNextRunSweepsTemporariesOfFinishedRunsOnly) {
  const std::string dead = std::to_string(finished_process());
  const std::string alive = std::to_string(getpid());
  // A swept name is the target's name, .tmp., the number of a finished process, and six
  // characters. Each name here breaks one part of that; ".short", for one, has only five
  // characters at its end.
  const std::vector<std::string> kept = {
      "notes.txt.tmp." + dead + ".Ab3xYz",     // another file's
      "records.txt.tmp." + alive + ".Ab3xYz",  // a running process's
      "records.txt.tmp." + dead + ".short",    // not a name we give
      "records.txt.tmp.old",                   // nor this
  };
  for (const std::string& name : kept) std::ofstream(dir_.file(name)) << "keep";
  std::ofstream(dir_.file("records.txt.tmp." + dead + ".Q1w2E3")) << "stale";
  // A stale temporary may also be a folder with something in it, so the sweep has to remove whole
  // trees.
  fs::create_directory(dir_.file("records.txt.tmp." + dead + ".R4t5Y6"));
  std::ofstream(dir_.file("records.txt.tmp." + dead + ".R4t5Y6/inside")) << "stale";

  std::string error;
  ASSERT_TRUE(write_file_atomically(records_, "records", error)) << error;
  std::vector<std::string> expected = kept;
  expected.push_back("records.txt");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(directory_entries(dir_.path()), expected);
}

// In a child process: the cleanup thread removes what is registered and the
// process ends by the signal, as it would without the cleanup.
TEST(Temporary_files, ASignalRemovesRegisteredTemporariesAndEndsTheProcess) {
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    const Temp_dir dir;
    const std::string file = dir.file("out.tmp");
    const std::string folder = make_temporary_directory(dir.path().string(), "work");
    ASSERT_FALSE(folder.empty());
    // The folder is taken off the parent's list before the fork, so the child's own registration
    // below is what gets it removed.
    unregister_temporary(folder);
    const pid_t child = fork();
    if (child == 0) {
      // Set up before anything is registered, so there is no moment when a registered temporary is
      // not covered.
      remove_temporaries_on_signals();
      std::ofstream(file) << "partial";
      std::ofstream(folder + "/image.dcm") << "pixels";
      register_temporary(file);
      register_temporary(folder);
      kill(getpid(), sig);
      // Gives the cleanup time to act on the signal. If the process survives, it leaves with code
      // 3 and the WIFSIGNALED check fails, rather than running on into the parent's tests.
      sleep(30);
      _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // True only for a process killed by a signal; one that caught it and then called exit would
    // not pass.
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_TRUE(directory_entries(dir.path()).empty());
  }
}

}  // namespace
