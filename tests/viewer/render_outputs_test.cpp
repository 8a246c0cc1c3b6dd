// overlay-viewer render as a user runs it: a run that cannot write one of
// its outputs (a folder in the way, a missing folder, a full disk) replaces
// none of them and prints no closing summary; one file cannot be both
// outputs, nor an output and an input; a run ended by SIGTERM leaves no working folder, and a run
// killed outright has its working folder swept by the next one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "tests/viewer/viewer_test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* program = OVERLAY_VIEWER_PROGRAM;
constexpr const char* script_text =
    "tool annotation_line\n"
    "click 20 20\n"
    "click 90 60\n";

struct Viewer_run {
  int status = -1;  // as waitpid gives it
  std::string out;
  std::string err;
};

// Starts overlay-viewer render with `args` in a child whose temporary
// folder is `tmp`; its output goes to files in `logs`.
pid_t start(const std::vector<std::string>& args, const std::string& tmp, const Temp_dir& logs) {
  const std::string out = logs.file("stdout.txt");
  const std::string err = logs.file("stderr.txt");
  const pid_t child = fork();
  if (child != 0) return child;
  setenv("TMPDIR", tmp.c_str(), 1);
  const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(out_fd, 1);
  dup2(err_fd, 2);
  std::vector<char*> argv{const_cast<char*>(program), const_cast<char*>("render")};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(program, argv.data());
  _exit(127);
}

Viewer_run finish(pid_t child, const Temp_dir& logs) {
  Viewer_run run;
  waitpid(child, &run.status, 0);
  run.out = file_text(logs.file("stdout.txt"));
  run.err = file_text(logs.file("stderr.txt"));
  return run;
}

class Render_outputs : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(tmp_.file("tmp"));
    script_ = logs_.file("lines.script");
    std::ofstream(script_) << script_text;
    records_ = out_.file("records.txt");
    std::ofstream(records_) << "previous records";
  }
  Viewer_run render(const std::string& png, const std::string& records,
                    const std::string& size = "120x100") {
    return finish(start({script_, "--size", size, "--out", png, "--records", records},
                        tmp_.file("tmp"), logs_),
                  logs_);
  }
  std::vector<std::string> work_folders() const { return directory_entries(tmp_.file("tmp")); }
  Temp_dir tmp_;
  Temp_dir logs_;
  Temp_dir out_;
  std::string script_;
  std::string records_;
};

int exit_code(const Viewer_run& run) {
  return WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1;
}

TEST_F(Render_outputs, AnUnwritablePictureReplacesNoRecordsAndPrintsNoSummary) {
  fs::create_directory(out_.file("taken.png"));
  struct Case {
    const char* name;
    std::string png;
    const char* words;
  };
  const Case cases[] = {
      {"a folder in the way", out_.file("taken.png"), "exists and is a folder"},
      {"a missing folder", out_.file("no/such/view.png"), "cannot write into"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Viewer_run run = render(c.png, records_);
    EXPECT_EQ(exit_code(run), 1) << run.err;
    EXPECT_NE(run.err.find(c.words), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("final records:"), std::string::npos) << run.out;
    EXPECT_EQ(file_text(records_), "previous records");
    EXPECT_EQ(directory_entries(out_.path()),
              (std::vector<std::string>{"records.txt", "taken.png"}));
    EXPECT_TRUE(work_folders().empty());
  }
  // The same run with a place for the picture writes both, then says so.
  const Viewer_run run = render(out_.file("view.png"), records_);
  ASSERT_EQ(exit_code(run), 0) << run.err;
  const auto summary = run.out.find("final records:");
  ASSERT_NE(summary, std::string::npos) << run.out;
  EXPECT_NE(run.out.find("PNG: " + out_.file("view.png"), summary), std::string::npos);
  EXPECT_NE(file_text(records_).find("annotation_line"), std::string::npos);
  EXPECT_TRUE(work_folders().empty());
}

TEST_F(Render_outputs, OneFileIsNotBothOutputs) {
  const Viewer_run run = render(out_.path().string() + "/./records.txt", records_);
  EXPECT_EQ(exit_code(run), 1);
  EXPECT_NE(run.err.find("the same file as " + records_), std::string::npos) << run.err;
  EXPECT_EQ(file_text(records_), "previous records");
}

// No output replaces a file the run reads, however its path is spelled: a
// picture or records written over the study would lose it.
TEST_F(Render_outputs, NoOutputReplacesAnInput) {
  const std::string hard = logs_.file("hard.script");
  fs::create_hard_link(script_, hard);
  const std::string spelled = logs_.path().string() + "/./lines.script";
  struct Case {
    const char* name;
    std::string png;
    std::string records;
  };
  const Case cases[] = {
      {"the picture over the script", spelled, records_},
      {"the records over the script", out_.file("view.png"), hard},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Viewer_run run = render(c.png, c.records);
    EXPECT_EQ(exit_code(run), 1);
    EXPECT_NE(run.err.find("the same file as the input " + script_), std::string::npos) << run.err;
    EXPECT_EQ(file_text(script_), script_text);
    EXPECT_EQ(file_text(records_), "previous records");
  }
}

// A tmpfs of a few pages holds the new records but not the picture (some
// 80 KB). It needs
// a mount namespace of our own (root, or a user namespace); elsewhere the
// fault-injecting write layer of the output tests covers a full disk.
TEST_F(Render_outputs, AFullDiskReplacesNothing) {
  const std::string disk = out_.file("disk");
  fs::create_directory(disk);
  const pid_t checker = fork();
  if (checker == 0) {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=12k") != 0)
      _exit(77);
    const std::string records = disk + "/records.txt";
    std::ofstream(records) << "previous records";
    const Viewer_run run = render(disk + "/view.png", records, "640x800");
    const bool ok = exit_code(run) == 1 &&
                    run.err.find("No space left on device") != std::string::npos &&
                    run.out.find("final records:") == std::string::npos &&
                    file_text(records) == "previous records" &&
                    directory_entries(disk) == std::vector<std::string>{"records.txt"};
    if (!ok) std::fprintf(stderr, "%s\n%s", run.err.c_str(), run.out.c_str());
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(checker, &status, 0), checker);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no tmpfs can be mounted here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(Render_outputs, SigtermLeavesNoWorkingFolderAndAKilledRunsFolderIsSwept) {
  // Waiting for its image, the run has made its working folder.
  const std::string fifo = logs_.file("image.dcm");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const pid_t child =
      start({script_, "--image", fifo, "--out", out_.file("view.png")}, tmp_.file("tmp"), logs_);
  for (int i = 0; i < 200 && work_folders().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(work_folders().size(), 1u);
  kill(child, SIGTERM);
  const Viewer_run run = finish(child, logs_);
  ASSERT_TRUE(WIFSIGNALED(run.status)) << run.status;
  EXPECT_EQ(WTERMSIG(run.status), SIGTERM);
  EXPECT_TRUE(work_folders().empty());

  // What a kill -9 leaves is gone after the next run.
  const pid_t killed = start({script_, "--image", fifo}, tmp_.file("tmp"), logs_);
  for (int i = 0; i < 200 && work_folders().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  kill(killed, SIGKILL);
  waitpid(killed, nullptr, 0);
  ASSERT_EQ(work_folders().size(), 1u);
  const Viewer_run next = render(out_.file("view.png"), records_);
  EXPECT_EQ(exit_code(next), 0) << next.err;
  EXPECT_TRUE(work_folders().empty());
}

}  // namespace
