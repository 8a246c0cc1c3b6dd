// The script documentation stays true: every example runs as written (its
// `# run:` line, or the built-in image), and every tool, command and key
// name the program knows is documented.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/overlay_viewer/options.h"
#include "apps/overlay_viewer/render.h"
#include "apps/overlay_viewer/script_help.h"
#include "overlay/overlay_registry.h"
#include "tests/viewer/viewer_test_support.h"
#include "viewer/script_keys.h"

namespace {

namespace fs = std::filesystem;

// Two folders up from tests/viewer is the top of the tree. The path is the one the compiler was
// given for this source file, so a relative one would be resolved against the working folder,
// which In_folder changes.
const fs::path source_root = fs::path(__FILE__).parent_path() / ".." / "..";

// A page that cannot be opened gives an empty string and no error here; the callers notice it
// because their searches in the text then fail.
std::string documentation() {
  std::ifstream in(source_root / "docs" / "script.md");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The ```script blocks of the page, in order.
std::vector<std::string> examples(const std::string& page) {
  std::vector<std::string> found;
  const std::string open = "```script\n";
  // The step searches on from the closing fence, which cannot match as an opening one because
  // "script" does not follow it.
  for (std::size_t at = page.find(open); at != std::string::npos; at = page.find(open, at)) {
    at += open.size();
    const std::size_t end = page.find("```", at);
    // A block without a closing fence ends the search and is left out.
    if (end == std::string::npos) break;
    found.push_back(page.substr(at, end - at));
    at = end;
  }
  return found;
}

std::vector<std::string> run_words(const std::string& example) {
  std::istringstream lines(example);
  std::string line;
  while (std::getline(lines, line)) {
    // rfind with position 0 tests only the start of the line. The prefix is 7 characters long,
    // which is where substr(7) below comes from. The first such line decides, and later ones are
    // not looked at.
    if (line.rfind("# run: ", 0) != 0) continue;
    std::istringstream words(line.substr(7));
    std::vector<std::string> found;
    for (std::string word; words >> word;) found.push_back(word);
    return found;
  }
  return {"overlay-viewer", "render", "THIS"};
}

// Runs in a fresh folder, so that the outputs land there; the tree's files
// are named from its top.
class In_folder {
 public:
  explicit In_folder(const fs::path& folder) : before_m(fs::current_path()) {
    fs::current_path(folder);
  }
  // Also runs when a fatal assertion leaves the test early, so the next test starts in the folder
  // this one found.
  ~In_folder() { fs::current_path(before_m); }

 private:
  fs::path before_m;
};

TEST(Script_documentation, EveryExampleRunsAsWritten) {
  const std::vector<std::string> all = examples(documentation());
  // An empty or unreadable page would let the loop below pass without running anything.
  ASSERT_GE(all.size(), 5u);
  for (std::size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE("example " + std::to_string(i + 1) + ":\n" + all[i]);
    Temp_dir dir;
    const std::string script = dir.file("example.script");
    // The temporary stream closes at the end of the statement, so the script is complete on disk
    // before it is read.
    std::ofstream(script) << all[i];
    std::vector<std::string> words = run_words(all[i]);
    ASSERT_GE(words.size(), 3u);
    EXPECT_EQ(words[0], "overlay-viewer");
    // The run happens in the temporary folder, so paths under examples/ must first be tied to the
    // tree.
    for (std::string& word : words) {
      if (word == "THIS") word = script;
      if (word.rfind("examples/", 0) == 0) word = (source_root / word).string();
    }
    // The pointers lead into the strings of `words`, which must not change from here until parsing
    // is done.
    std::vector<const char*> argv;
    for (const std::string& word : words) argv.push_back(word.c_str());
    Viewer_options options;
    std::string message;
    ASSERT_EQ(parse_viewer_options(static_cast<int>(argv.size()), argv.data(), options, message),
              Parse_outcome::run)
        << message;
    // Declared after `dir`, so the old working folder is restored before `dir` is destroyed.
    In_folder here(dir.path());
    EXPECT_EQ(render_views(options), 0);
    EXPECT_TRUE(fs::exists(dir.file("overlay-viewer.png")));
  }
}

TEST(Script_documentation, EveryToolCommandAndKeyNameIsDocumented) {
  const std::string page = documentation();
  for (const std::string& type : registered_overlay_types()) {
    if (type.rfind("viewer_", 0) == 0) continue;  // the tests' own probes
    // Backticks on both sides demand the whole name, so a longer name that starts the same does
    // not count.
    EXPECT_NE(page.find("`" + type + "`"), std::string::npos) << type;
  }
  for (const Script_key& key : script_keys())
    EXPECT_NE(page.find("`" + std::string(key.name) + "`"), std::string::npos) << key.name;
  // This list is kept by hand: a new command has to be added here to be checked. Only the opening
  // backtick is searched, so the page may show a command together with its arguments.
  for (const char* command :
       {"tool",         "press",  "release",  "move",     "drag",      "click",
        "double_click", "wheel",  "key",      "key_down", "key_up",    "type",
        "hold",         "save",   "reload",   "print",    "view",      "tiles",
        "slice",        "next",   "previous", "sync",     "zoom",      "fit",
        "pan",          "orient", "window",   "mode",     "localizer", "navigation",
        "scout",        "plugin", "plugins",  "undo",     "redo",      "double_press"})
    EXPECT_NE(page.find("`" + std::string(command)), std::string::npos) << command;
  // The program prints the same page.
  EXPECT_EQ(std::string(script_help_text()), page);
}

// The README's folder table names only folders that exist, and its first
// screen's commands are the two scripts of the tree.
TEST(Script_documentation, TheReadmeNamesOnlyWhatExists) {
  std::ifstream in(source_root / "README.md");
  std::stringstream text;
  text << in.rdbuf();
  const std::string readme = text.str();
  std::istringstream lines(readme);
  int folders = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("| `", 0) != 0) continue;
    // The search starts at 2 to pass the leading bar. A row "| `a/`, `b/` | text |" leaves "|
    // `a/`, `b/`", and the loop below takes both names from it.
    const std::string first_cell = line.substr(0, line.find(" |", 2));
    for (std::size_t at = first_cell.find('`'); at != std::string::npos;
         at = first_cell.find('`', at + 1)) {
      const std::size_t end = first_cell.find('`', at + 1);
      if (end == std::string::npos) break;
      const std::string name = first_cell.substr(at + 1, end - at - 1);
      // Set before the `continue` below, so that a skipped name still moves the search past its
      // closing backtick.
      at = end;
      if (name.empty() || name.back() != '/') continue;
      EXPECT_TRUE(fs::is_directory(source_root / name)) << name;
      ++folders;
    }
  }
  // Shows that the rows were recognised at all; a changed table format would otherwise check
  // nothing.
  EXPECT_GE(folders, 8);
  for (const char* script : {"scripts/run-main.sh", "scripts/test.sh"}) {
    EXPECT_NE(readme.find(script), std::string::npos) << script;
    EXPECT_TRUE(fs::exists(source_root / script)) << script;
  }
  EXPECT_NE(readme.find("docs/script.md"), std::string::npos);
}

}  // namespace
