// What the installed program brings for the desktop, as the build tree holds
// it: the manual pages, the bash completion and the desktop entry. The options
// --help lists are the reference the page and the completion must keep up with.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/RunProgram.h"
#include "platform/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

const fs::path kShare = fs::path(ORV_BINARY_DIR) / "share";

// Every option --help lists: the one or two names at the head of its lines.
std::vector<std::string> HelpOptions() {
  const ProgramRun help = RunOrvelline({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  std::vector<std::string> options;
  const std::regex head("^  (-[^ ,=]+)(, (-[^ ,=]+))?");
  std::istringstream lines(help.out);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (!std::regex_search(line, match, head)) continue;
    options.push_back(match[1]);
    if (match[3].matched) options.push_back(match[3]);
  }
  return options;
}

// The words of a text: what lies between spaces, commas, brackets and the like.
std::set<std::string> Words(const std::string& text) {
  std::set<std::string> words;
  const std::regex word("-?-?[A-Za-z0-9][A-Za-z0-9_-]*");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it)
    words.insert(it->str());
  return words;
}

bool Have(const char* tool) { return !ShellOutput(std::string("command -v ") + tool).empty(); }

TEST(DesktopFiles, ManualPagesRenderAndNameEveryOptionOfHelp) {
  if (!Have("man")) GTEST_SKIP() << "man is not installed (package man-db)";
  const std::vector<std::string> options = HelpOptions();
  ASSERT_GT(options.size(), 20u) << "--help lists its options";
  for (const char* page : {"orvelline", "hostprobe"}) {
    const std::string file = (kShare / "man/man1" / (std::string(page) + ".1.gz")).string();
    ASSERT_TRUE(fs::exists(file)) << file;
    // Warnings of the formatter (an unknown request, a bad escape) come out on stderr.
    const std::string rendered =
        ShellOutput("MANWIDTH=100 man --warnings -l '" + file + "' 2>&1 >/dev/null; echo status=$?");
    EXPECT_EQ(rendered, "status=0") << page;
  }
  const std::set<std::string> words = Words(
      ShellOutput("LC_ALL=C MANWIDTH=200 man -l '" + (kShare / "man/man1/orvelline.1.gz").string() + "' 2>/dev/null"));
  for (const std::string& option : options) EXPECT_TRUE(words.count(option)) << option << " is not in orvelline(1)";
  for (const char* topic : {"ORVELLINE_SETTINGS", "EXIT", "EXAMPLES", "FILES"})
    EXPECT_TRUE(words.count(topic)) << topic;
}

// What the completion offers for the words typed so far, the last one being completed.
std::vector<std::string> Complete(const std::vector<std::string>& typed, const fs::path& folder) {
  std::string words = "orvelline";
  for (const std::string& word : typed) words += " '" + word + "'";
  const std::string script = "cd '" + folder.string() + "' && source '" +
                             (kShare / "bash-completion/completions/orvelline").string() + "' && COMP_WORDS=(" + words +
                             ") && COMP_CWORD=" + std::to_string(typed.size()) +
                             " && _orvelline && printf '%s\\n' \"${COMPREPLY[@]}\"";
  std::istringstream out(ShellOutput("bash -c \"$(cat <<'EOF'\n" + script + "\nEOF\n)\" 2>&1"));
  std::vector<std::string> offered;
  for (std::string line; std::getline(out, line);)
    if (!line.empty()) offered.push_back(line);
  std::sort(offered.begin(), offered.end());
  return offered;
}

TEST(DesktopFiles, CompletionOffersOptionsTheirValuesAndPictures) {
  if (!Have("bash")) GTEST_SKIP() << "no bash";
  const orv::test::TempFolder dirFolder;  // removed also when the test fails
  const fs::path dir = dirFolder.path();
  for (const char* name : {"hall.exr", "SKY.HDR", "notes.txt", "scan.tif"}) std::ofstream(dir / name) << "x";
  fs::create_directory(dir / "shots");

  const std::vector<std::string> all = Complete({"-"}, dir);
  for (const std::string& option : HelpOptions())
    EXPECT_TRUE(std::count(all.begin(), all.end(), option)) << option << " is not completed";

  using Words = std::vector<std::string>;
  struct Case {
    Words typed;
    Words offered;
  };
  const std::vector<Case> cases = {
      {{"--ope"}, {"--operator"}},
      {{"--operator", ""}, {"Compressor", "Receptor", "Simplex"}},
      {{"--format", "t"}, {"tif"}},
      {{"--depth", ""}, {"16", "32", "8"}},
      {{"-q", ""}, {"SKY.HDR", "hall.exr", "scan.tif", "shots"}},
      {{"hall.exr", "s"}, {"scan.tif", "shots"}},
      {{"-o", ""}, {"shots"}},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& w : c.typed) shown += "'" + w + "' ";
    EXPECT_EQ(Complete(c.typed, dir), c.offered) << shown;
  }
}

TEST(DesktopFiles, TheDesktopEntryValidatesAndOpensTheHdrFormats) {
  const fs::path entry = kShare / "applications/orvelline.desktop";
  std::ifstream in(entry);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  for (const char* line : {"Exec=orvelline --dialog %f", "Icon=orvelline"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  for (const char* type : {"image/x-exr;", "image/vnd.radiance;", "image/tiff;"})
    EXPECT_NE(text.find(type), std::string::npos) << type;
  EXPECT_TRUE(fs::exists(kShare / "icons/hicolor/scalable/apps/orvelline.svg"));
  if (!Have("desktop-file-validate")) GTEST_SKIP() << "desktop-file-validate is not installed (desktop-file-utils)";
  EXPECT_EQ(ShellOutput("desktop-file-validate '" + entry.string() + "' 2>&1; echo status=$?"), "status=0");
}

}  // namespace
