// The run without dialog applies the stored settings and leaves them as they
// are; --settings FILE stands in for the per-user file and --operator for the
// stored operator, for one run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli/RunProgram.h"
#include "platform/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

// A stored document with the active operator and the Receptor's brightness;
// everything else keeps its default.
std::string Settings(const std::string& active, double brightness) {
  return "{\n    \"load\" : 1,\n    \"Orvelline\" : {\n        \"Active\" : \"" + active +
         "\",\n        \"Receptor\" : {\n            \"ToneMapping\" : {\n                \"Compression\" : "
         "5.000000000000000,\n                \"Brightness\" : " +
         std::to_string(brightness) + "\n            }\n        }\n    }\n}";
}

class SettingsOption : public ::testing::Test {
 protected:
  orv::test::TempFolder folder;
  const std::string userFile = folder / ".fltk/brannholt/orvelline 3.0.1.prefs";
  const std::map<std::string, std::string> env = {
      {"DISPLAY", ""}, {"HOME", folder.path()}, {"XDG_CACHE_HOME", folder / "cache"}, {"ORVELLINE_SETTINGS", ""}};

  void Store(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  // Renders the sample scene; the output's bytes.
  std::string Render(std::vector<std::string> options, const std::string& name) {
    const std::string out = folder / (name + ".png");
    options.insert(options.end(), {"-q", "--no-dialog", "--sample", out});
    const ProgramRun run = RunOrvelline(options, env);
    EXPECT_EQ(run.exitCode, 0) << name << ": " << run.err;
    return ReadBytes(out);
  }
};

TEST_F(SettingsOption, TheRunWithoutDialogAppliesTheStoredSettingsAndNeverWritesThem) {
  const std::string defaults = Render({}, "defaults");
  Store(userFile, Settings("Receptor", 8.0));
  const auto stamp = fs::last_write_time(userFile);
  const std::string stored = Render({}, "stored");
  EXPECT_NE(stored, defaults) << "the stored operator and brightness were applied";
  EXPECT_EQ(ReadBytes(userFile), Settings("Receptor", 8.0));
  EXPECT_EQ(fs::last_write_time(userFile), stamp);

  // The same document under another name gives the same image.
  const std::string batch = folder / "batch.prefs";
  Store(batch, Settings("Receptor", 8.0));
  Store(userFile, Settings("Simplex", 5.0));
  EXPECT_EQ(Render({"--settings", batch}, "batch"), stored);
  EXPECT_EQ(ReadBytes(batch), Settings("Receptor", 8.0));

  // --operator outranks the stored operator for this run only, parameters kept.
  Store(folder / "simplex.prefs", Settings("Simplex", 8.0));
  EXPECT_EQ(Render({"--settings", batch, "--operator", "Simplex"}, "override"),
            Render({"--settings", folder / "simplex.prefs"}, "simplex"));
  EXPECT_EQ(ReadBytes(batch), Settings("Receptor", 8.0));
}

TEST_F(SettingsOption, AMissingSettingsFileIsAnErrorWithoutDialog) {
  const std::string missing = folder / "missing.prefs";
  const ProgramRun run = RunOrvelline({"-q", "--sample", "--settings", missing, folder / "out.png"}, env);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err.rfind("orvelline: " + missing + ": no such settings file", 0), 0u) << run.err;
  EXPECT_FALSE(fs::exists(folder / "out.png"));
  EXPECT_EQ(RunOrvelline({"--settings"}, env).exitCode, 2);
  EXPECT_NE(RunOrvelline({"--help"}, env).out.find("--settings FILE"), std::string::npos);
}

// What cannot be settings is refused before anything is read or written
// (exit 2); settings that are there but do not parse end a run without
// dialog with the file named (exit 1). Nothing is left behind either way.
TEST_F(SettingsOption, OnlyASettingsFileIsTakenForOne) {
  const std::string picture = folder / "photo.ppm", out = folder / "out.png";
  Store(picture, "P6\n1 1\n255\nabc");
  Store(folder / "broken.prefs", "{\"load\" : 1, \"Orvelline\" : ");
  fs::create_directory(folder / "a folder");
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string message;  // how stderr begins
  };
  const std::vector<Case> cases = {
      {{"--settings", picture, out}, 2, "orvelline: --settings " + picture + " is a PNM picture, not a settings file"},
      {{"--settings", picture, picture, out}, 2, "orvelline: --settings " + picture + " is the INPUT picture"},
      {{"--dialog", "--settings", out, picture, out}, 2, "orvelline: --settings " + out + " is the OUTPUT file"},
      {{"--settings", folder / "a folder", out}, 2, "orvelline: --settings " + (folder / "a folder") + " is a folder"},
      {{"--settings", "/dev/null", out}, 2, "orvelline: --settings /dev/null is no regular file"},
      {{"--sample", "--settings", folder / "broken.prefs", out},
       1,
       "orvelline: " + (folder / "broken.prefs") + ": cannot be read as a settings file"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-q"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramRun run = RunOrvelline(args, env);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.message;
    EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
    EXPECT_EQ(run.err.find("OK"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(out)) << c.message;
    EXPECT_EQ(ReadBytes(picture), "P6\n1 1\n255\nabc");
  }
  for (const auto& entry : fs::directory_iterator(folder.path()))
    EXPECT_EQ(entry.path().filename().string().find("out"), std::string::npos) << entry.path() << " was left";

  // The per-user file, broken: a run without dialog says so without talking of OK, and uses the defaults.
  Store(userFile, "{\"load\" : ");
  const ProgramRun run = RunOrvelline({"-q", "--sample", out}, env);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "orvelline: The settings in \"" + userFile + "\" cannot be read: the defaults are used.\n");
}

}  // namespace
