// The settings file: its place, the formatted style, and typed reading.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/SettingsDocument.h"
#include "platform/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

// Formats a document into one string through the same writer the settings file uses, so a test can
// compare the whole text at once.
std::string Formatted(const orv::SettingsObject& value) {
  std::ostringstream out;
  orv::WriteFormatted(out, value);
  return out.str();
}

// The expected text fixes the style exactly: four spaces per level, " : " between key and value,
// members in the order they were assigned rather than sorted, integers bare, and reals with
// sixteen significant digits kept even when they are zeros (1.0 gives 1.000000000000000, 1e20 goes
// to exponent form). Quotes inside strings are escaped, and an empty object still takes two lines.
TEST(SettingsDocument, WritesTheFormattedStyle) {
  orv::SettingsObject document = orv::SettingsObject::object();
  document["dialog_x"] = 12;
  document["scale"] = 1.0;
  document["profile"] = "/usr/share/color/icc/a \"b\".icc";
  document["Orvelline"] = {{"Active", "Simplex"}, {"Simplex", {{"PostProcessing", {{"Black", 0.25}}}}}};
  document["Curve"] = {0.0, 1e20};
  document["empty"] = orv::SettingsObject::object();
  const std::string expected =
      "{\n"
      "    \"dialog_x\" : 12,\n"
      "    \"scale\" : 1.000000000000000,\n"
      "    \"profile\" : \"/usr/share/color/icc/a \\\"b\\\".icc\",\n"
      "    \"Orvelline\" : {\n"
      "        \"Active\" : \"Simplex\",\n"
      "        \"Simplex\" : {\n"
      "            \"PostProcessing\" : {\n"
      "                \"Black\" : 0.2500000000000000\n"
      "            }\n"
      "        }\n"
      "    },\n"
      "    \"Curve\" : [\n"
      "        0.000000000000000,\n"
      "        1.000000000000000e+20\n"
      "    ],\n"
      "    \"empty\" : {\n"
      "    }\n"
      "}";
  EXPECT_EQ(Formatted(document), expected);
}

// Writes a document with mixed types and reads it back. 2.0 must come back as a real and 1 as an
// integer, and 1/3 must keep its value to within 1e-16. A typed lookup of the wrong kind answers
// empty, or null for objects.
TEST(SettingsDocument, RoundTripKeepsRealsRealAndIntegersInteger) {
  const orv::test::TempFolder dirFolder;  // removed also when the test fails
  const fs::path dir = dirFolder.path();
  const std::string path = (dir / "orvelline 3.0.1.prefs").string();
  orv::SettingsObject document = {{"load", 1}, {"scale", 2.0}, {"third", 1.0 / 3.0}, {"profile", "p"}};
  ASSERT_TRUE(orv::WriteSettingsDocument(path, document));
  const auto back = orv::ReadSettingsDocument(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(orv::IntegerMember(*back, "load"), 1);
  EXPECT_EQ(orv::RealMember(*back, "scale"), 2.0);
  EXPECT_NEAR(*orv::RealMember(*back, "third"), 1.0 / 3.0, 1e-16);
  // Members of the other number type count as absent.
  EXPECT_FALSE(orv::RealMember(*back, "load"));
  EXPECT_FALSE(orv::IntegerMember(*back, "scale"));
  EXPECT_FALSE(orv::StringMember(*back, "load"));
  EXPECT_EQ(orv::StringMember(*back, "profile"), "p");
  EXPECT_EQ(orv::ObjectMember(*back, "profile"), nullptr);

  // The file is overwritten with an object that stops after its first member; the reader must fail
  // as a whole and return no partial document.
  std::ofstream(path) << "{ \"load\" : 1, ";  // cut short
  EXPECT_FALSE(orv::ReadSettingsDocument(path));
  // A missing file and a path into folders that do not exist both fail through the return value.
  EXPECT_FALSE(orv::ReadSettingsDocument((dir / "missing.prefs").string()));
  EXPECT_FALSE(orv::WriteSettingsDocument((dir / "no" / "such" / "folder.prefs").string(), document));
}

// HOME points at a temporary folder only inside the inner block, where the path is computed. The
// scope's end restores it. The path must lie under that home, and its parent folder must already
// exist after the call.
TEST(SettingsDocument, FileLivesBesideTheToolkitsPreferencesOfTheVendor) {
  const orv::test::TempFolder homeFolder;  // removed also when the test fails
  const fs::path home = homeFolder.path();
  std::string path;
  {
    orv::test::ScopedEnv user("HOME", home.string());
    path = orv::SettingsFilePath();
  }
  EXPECT_EQ(fs::path(path).filename(), "orvelline 3.0.1.prefs");
  // rfind from position 0 can only match at the start, so this checks that the path begins with
  // the home folder.
  EXPECT_EQ(path.rfind(home.string(), 0), 0u) << path;
  EXPECT_TRUE(fs::is_directory(fs::path(path).parent_path())) << "the vendor folder is created";
}

}  // namespace
