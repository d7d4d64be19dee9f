// Path helpers of gSystem and the resources of gEnv.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "TEnv.h"
#include "TSystem.h"
#include "error_capture.h"

namespace fs = std::filesystem;

namespace {
// Sets environment variables for one test and restores them afterwards.
class ScopedEnv {
 public:
  // Set records the earlier value, or that there was none, before changing the variable, so the
  // destructor can undo it. A name set twice gets two records. Passing nullptr unsets the name
  // instead of setting it.
  void Set(const char *name, const char *value) {
    const char *old = std::getenv(name);
    fSaved.push_back({name, old ? old : "", old != nullptr});
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // Records are undone newest first, so a name set several times ends with the value it had before
  // its first Set. For example, HOME set twice is restored last from its oldest record.
  ~ScopedEnv() {
    for (auto it = fSaved.rbegin(); it != fSaved.rend(); ++it) {
      if (it->had)
        setenv(it->name.c_str(), it->value.c_str(), 1);
      else
        unsetenv(it->name.c_str());
    }
  }

 private:
  // The had flag tells an unset variable from one set to an empty string, since value holds "" in
  // both cases.
  struct Saved {
    std::string name, value;
    bool had;
  };
  std::vector<Saved> fSaved;
};

// This deleter frees with delete[]. The tests use it for the char buffers returned by
// ExpandPathName and Which.
struct Owned {
  void operator()(char *p) const { delete[] p; }
};
using OwnedText = std::unique_ptr<char, Owned>;

// The fixture gives each test a fresh folder under /tmp, and TearDown removes the folder with
// everything in it.
class TempDir : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the trailing XXXXXX in place, so the pattern must be a writable array and
    // not a string literal.
    char pattern[] = "/tmp/rootcore_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fRoot = pattern;
  }
  void TearDown() override { fs::remove_all(fRoot); }
  // MakeFile creates any missing parent folders and writes a one-byte file. For example,
  // "b/arial.ttf" becomes fRoot/b/arial.ttf, and that full path is returned.
  fs::path MakeFile(const fs::path &relative) {
    const fs::path path = fRoot / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
    return path;
  }
  fs::path fRoot;
};

// A path ending in '/' has an empty base name, but "/" on its own gives "/".
TEST(TSystem, BaseName) {
  struct Case {
    const char *path, *base;
  } cases[] = {{"/usr/share/fonts/arial.ttf", "arial.ttf"},
               {"arial.ttf", "arial.ttf"},
               {"/", "/"},
               {"fonts/", ""},
               {"/fonts", "fonts"},
               {"", ""}};
  for (const Case &c : cases) EXPECT_STREQ(gSystem->BaseName(c.path), c.base) << c.path;
}

TEST(TSystem, ExpandPathNameVariablesAndHome) {
  ScopedEnv env;
  env.Set("ORV_TEST_DIR", "/opt/here");
  env.Set("HOME", "/home/tester");
  struct Case {
    const char *in, *out;
  } cases[] = {{"$(ORV_TEST_DIR)/fonts", "/opt/here/fonts"},
               {"$ORV_TEST_DIR/fonts", "/opt/here/fonts"},
               {"a/$ORV_TEST_DIR", "a//opt/here"},
               {"~/fonts", "/home/tester/fonts"},
               {"~", "/home/tester"},
               {"/plain/path", "/plain/path"},
               {"cost$", "cost$"},
               {"a~b", "a~b"}};
  for (const Case &c : cases) {
    // The char* overload returns a new buffer, and OwnedText frees it.
    OwnedText out(gSystem->ExpandPathName(c.in));
    ASSERT_NE(out, nullptr) << c.in;
    EXPECT_STREQ(out.get(), c.out) << c.in;
    std::string text = c.in;
    // The std::string overload edits the string in place and returns false on success, while the
    // char* overload signals failure with a null pointer.
    EXPECT_FALSE(gSystem->ExpandPathName(text)) << c.in;
    EXPECT_EQ(text, c.out);
  }
}

TEST(TSystem, ExpandPathNameFailsOnUnknownNames) {
  ScopedEnv env;
  // The variable is unset explicitly, so the lookup fails whatever the host environment holds.
  env.Set("ORV_TEST_UNSET", nullptr);
  ErrorCapture capture;
  EXPECT_EQ(gSystem->ExpandPathName("$(ORV_TEST_UNSET)/x"), nullptr);
  std::string text = "~orv_no_such_user_here/x";
  // For an unknown user the call returns true and leaves the string as it was.
  EXPECT_TRUE(gSystem->ExpandPathName(text));
  EXPECT_EQ(text, "~orv_no_such_user_here/x") << "unchanged on failure";
  // The test expects each of the two failures to file exactly one report, and the first is a
  // kError from TSystem::ExpandPathName.
  ASSERT_EQ(ErrorCapture::Reports().size(), 2u);
  EXPECT_EQ(ErrorCapture::Reports()[0].level, kError);
  EXPECT_EQ(ErrorCapture::Reports()[0].location, "TSystem::ExpandPathName");
}

TEST(TSystem, RootsysFromEnvironmentOrBuiltIn) {
  ScopedEnv env;
  env.Set("ROOTSYS", "/opt/root");
  OwnedText fromEnv(gSystem->ExpandPathName("$(ROOTSYS)/fonts"));
  EXPECT_STREQ(fromEnv.get(), "/opt/root/fonts");

  // With ROOTSYS unset, Getenv is still expected to give an absolute path, and expansion must use
  // that same value.
  env.Set("ROOTSYS", nullptr);
  const char *builtin = gSystem->Getenv("ROOTSYS");
  ASSERT_NE(builtin, nullptr);
  EXPECT_EQ(builtin[0], '/');
  OwnedText fromBuiltin(gSystem->ExpandPathName("$(ROOTSYS)/fonts"));
  EXPECT_EQ(std::string(fromBuiltin.get()), std::string(builtin) + "/fonts");
}

TEST_F(TempDir, WhichSearchesTheFolderList) {
  const fs::path second = MakeFile("b/arial.ttf");
  MakeFile("c/arial.ttf");
  fs::create_directories(fRoot / "a");
  // The three folders are joined with ':'. Folder a is empty, and b and c both hold arial.ttf, so
  // b's copy is the expected answer.
  const std::string search = (fRoot / "a").string() + ":" + (fRoot / "b").string() + ":" + (fRoot / "c").string();
  OwnedText found(gSystem->Which(search.c_str(), "arial.ttf", kReadPermission));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(fs::path(found.get()), second) << "the first folder holding it wins";

  EXPECT_EQ(gSystem->Which(search.c_str(), "times.ttf", kReadPermission), nullptr);
  // An empty file name finds nothing, even though the folders exist.
  EXPECT_EQ(gSystem->Which(search.c_str(), "", kReadPermission), nullptr);
}

TEST_F(TempDir, WhichExpandsTheFolderAndTakesAbsoluteNames) {
  const fs::path font = MakeFile("fonts/cour.ttf");
  ScopedEnv env;
  env.Set("ROOTSYS", fRoot.c_str());
  // "$(ROOTSYS)/fonts/" expands with a trailing slash, and comparing as fs::path still expects
  // exactly fRoot/fonts/cour.ttf.
  OwnedText found(gSystem->Which("$(ROOTSYS)/fonts/", "cour.ttf", kReadPermission));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(fs::path(found.get()), font);

  // An absolute file name is checked by itself, so the folder "/nowhere" does not matter and the
  // name comes back unchanged.
  OwnedText absolute(gSystem->Which("/nowhere", font.c_str(), kFileExists));
  ASSERT_NE(absolute, nullptr);
  EXPECT_STREQ(absolute.get(), font.c_str());
  // An absolute name that does not exist gives null, even when the search folder is real.
  EXPECT_EQ(gSystem->Which(fRoot.c_str(), (fRoot / "missing.ttf").c_str(), kFileExists), nullptr);
}

// The default is the build's font folder when ORV_ROOT_FONT_DIR is defined, and otherwise the
// unexpanded text "$(ROOTSYS)/fonts".
TEST(TEnv, FontPathDefault) {
#ifdef ORV_ROOT_FONT_DIR
  EXPECT_STREQ(gEnv->GetValue("Root.TTFontPath", "unset"), ORV_ROOT_FONT_DIR);
#else
  EXPECT_STREQ(gEnv->GetValue("Root.TTFontPath", "unset"), "$(ROOTSYS)/fonts");
#endif
}

TEST(TEnv, TypedValuesAndDefaults) {
  // A local TEnv is used instead of gEnv, so the values set here cannot leak into other tests.
  TEnv env;
  EXPECT_STREQ(env.GetValue("Orv.Missing", "dflt"), "dflt");
  EXPECT_EQ(env.GetValue("Orv.Missing", 7), 7);
  EXPECT_EQ(env.GetValue("Orv.Missing", 2.5), 2.5);
  EXPECT_FALSE(env.Defined("Orv.Missing"));

  env.SetValue("Orv.Count", 42);
  env.SetValue("Orv.Ratio", 0.1);
  env.SetValue("Orv.Text", "hello");
  EXPECT_TRUE(env.Defined("Orv.Count"));
  EXPECT_EQ(env.GetValue("Orv.Count", 0), 42);
  EXPECT_EQ(env.GetValue("Orv.Ratio", 0.0), 0.1);
  EXPECT_STREQ(env.GetValue("Orv.Text", ""), "hello");
  // Reading a non-numeric string as an int returns the caller's default.
  EXPECT_EQ(env.GetValue("Orv.Text", 3), 3) << "not a number: the default";

  struct Case {
    const char *text;
    int value;
  } cases[] = {{"yes", 1}, {"TRUE", 1}, {"on", 1}, {"no", 0}, {"False", 0}, {"off", 0}, {"-12", -12}, {"0x10", 16}};
  for (const Case &c : cases) {
    env.SetValue("Orv.Flag", c.text);
    EXPECT_EQ(env.GetValue("Orv.Flag", 99), c.value) << c.text;
  }
}
}  // namespace
