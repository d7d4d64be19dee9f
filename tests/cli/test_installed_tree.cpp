// The tree `cmake --install` makes, as a user meets it: moved to another
// folder and run with a clean environment, it still finds its plug-in, its
// file module and its data.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/RunProgram.h"

namespace fs = std::filesystem;

namespace {

// Installed once for every case; the cases skip when it cannot be done here.
class InstalledTree : public ::testing::Test {
 protected:
  static inline fs::path root;       // holds the tree and the cases' outputs
  static inline fs::path prefix;     // the tree, moved away from where it was installed
  static inline std::string whyNot;  // empty: installed

  static void SetUpTestSuite() {
    char pattern[] = "/tmp/orvelline-install-XXXXXX";
    root = ::mkdtemp(pattern);
    const fs::path installed = root / "installed";
    const std::string log = (root / "install.log").string();
    const std::string command = "cmake --install '" + std::string(ORV_BINARY_DIR) + "' --prefix '" +
                                installed.string() + "' >'" + log + "' 2>&1";
    if (ShellOutput("command -v cmake").empty()) {
      whyNot = "cmake is not installed";
    } else if (std::system(command.c_str()) != 0) {
      whyNot = "cmake --install failed (are all installed targets built?): " + ReadBytes(log);
    } else {
      prefix = root / "moved";
      fs::rename(installed, prefix);
    }
  }
  static void TearDownTestSuite() { fs::remove_all(root); }

  void SetUp() override {
    if (!whyNot.empty()) GTEST_SKIP() << whyNot;
  }

  // A run of an installed program with nothing in its environment but PATH.
  static ProgramRun RunClean(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"/usr/bin/env", "-i", "PATH=/usr/bin:/bin", (prefix / program).string()};
    argv.insert(argv.end(), args.begin(), args.end());
    Launch launch;
    launch.workingDirectory = root.string();
    return Program(argv, {}, launch).Finish();
  }
};

TEST_F(InstalledTree, HoldsEverythingAUserRuns) {
  for (const char* file :
       {"bin/orvelline", "bin/hostprobe", "lib/orvelline/liborvplugin.so", "lib/orvelline/liborvgeneralfiles.so",
        "share/locale/de/LC_MESSAGES/orvelline.mo", "share/doc/orvelline/README.md", "share/orvelline/fonts/arial.ttf",
        "share/man/man1/orvelline.1.gz", "share/man/man1/hostprobe.1.gz", "share/bash-completion/completions/orvelline",
        "share/applications/orvelline.desktop", "share/icons/hicolor/scalable/apps/orvelline.svg"})
    EXPECT_TRUE(fs::exists(prefix / file)) << file;
  if (fs::exists(fs::path(ORV_BINARY_DIR) / "gimp-plug-in/orvelline/orvelline")) {
    const fs::path gimp = prefix / "lib/gimp/2.0/plug-ins/orvelline";
    EXPECT_TRUE(fs::exists(gimp / "orvelline"));
    // The link is relative, so it still leads to the library after the move.
    EXPECT_TRUE(fs::is_symlink(gimp / "liborvplugin.so"));
    EXPECT_TRUE(fs::equivalent(gimp / "liborvplugin.so", prefix / "lib/orvelline/liborvplugin.so"));
  }
  // Nothing points back into the build tree.
  for (const char* file :
       {"bin/orvelline", "bin/hostprobe", "lib/orvelline/liborvplugin.so", "lib/orvelline/liborvgeneralfiles.so"}) {
    const std::string paths = ShellOutput("readelf -d '" + (prefix / file).string() + "' | grep -E 'RPATH|RUNPATH'");
    EXPECT_EQ(paths.find(ORV_BINARY_DIR), std::string::npos) << file << ": " << paths;
  }
}

TEST_F(InstalledTree, RunsTheSampleSceneAndWritesTiffWithACleanEnvironment) {
  struct Case {
    const char* output;
    const char* magic;  // the file's first bytes
  };
  // TIFF needs the file module, PNG only the program and the plug-in.
  for (const Case& c : {Case{"sample.png", "\x89PNG"}, Case{"sample.tif", "II*"}}) {
    const ProgramRun run = RunClean("bin/orvelline", {"-q", c.output});
    EXPECT_EQ(run.exitCode, 0) << c.output << ": " << run.err;
    EXPECT_EQ(ReadBytes(root / c.output).rfind(c.magic, 0), 0u) << c.output;
  }
  const ProgramRun version = RunClean("bin/orvelline", {"--version"});
  EXPECT_EQ(version.exitCode, 0) << version.err;
}

}  // namespace
