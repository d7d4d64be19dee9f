// The Debian package scripts/package.sh makes of this build: what it holds,
// what it depends on, and that the program runs from it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>

#include "cli/RunProgram.h"
#include "platform/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

TEST(Package, HoldsTheProgramAndDependsOnRuntimeLibrariesOnly) {
  for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps", "fakeroot"})
    if (ShellOutput(std::string("command -v ") + tool).empty()) GTEST_SKIP() << tool << " is not installed";
  const orv::test::TempFolder dirFolder;  // removed also when the test fails
  const fs::path dir = dirFolder.path();
  // lintian, where installed, fails the script on an error.
  const std::string deb =
      ShellOutput(std::string("'") + ORV_SOURCE_DIR + "/scripts/package.sh' --no-build --build-dir '" + ORV_BINARY_DIR +
                  "' --out '" + dir.string() + "' 2>'" + (dir / "log").string() + "' || echo failed");
  ASSERT_EQ(deb, (dir / "orvelline_3.0.1_amd64.deb").string()) << ReadBytes(dir / "log");

  const std::string files = ShellOutput("dpkg-deb -c '" + deb + "'");
  for (const char* file :
       {"./usr/bin/orvelline", "./usr/bin/hostprobe", "./usr/lib/orvelline/liborvplugin.so",
        "./usr/lib/orvelline/liborvgeneralfiles.so", "./usr/share/man/man1/orvelline.1.gz",
        "./usr/share/man/man1/hostprobe.1.gz", "./usr/share/bash-completion/completions/orvelline",
        "./usr/share/applications/orvelline.desktop", "./usr/share/icons/hicolor/scalable/apps/orvelline.svg",
        "./usr/share/locale/de/LC_MESSAGES/orvelline.mo", "./usr/share/doc/orvelline/copyright"})
    EXPECT_NE(files.find(std::string(file) + "\n"), std::string::npos) << file;

  const std::string depends = ShellOutput("dpkg-deb -f '" + deb + "' Depends");
  for (const char* package :
       {"libc6", "libopenimageio", "liblcms2", "libopenexr", "libpng16", "libfltk", "fonts-liberation"})
    EXPECT_NE(depends.find(package), std::string::npos) << package << " in " << depends;
  // Runtime packages only: no headers, no compilers or build tools.
  const std::regex name("(^|, )([a-z0-9.+-]+)");
  const std::regex buildOnly("^(.*-dev|gcc|g\\+\\+|cpp|clang|cmake|make)(-[0-9.]+)?$");
  for (auto it = std::sregex_iterator(depends.begin(), depends.end(), name); it != std::sregex_iterator(); ++it)
    EXPECT_FALSE(std::regex_match((*it)[2].str(), buildOnly)) << (*it)[2] << " in " << depends;

  // Unpacked anywhere, the program still finds its plug-in and file module.
  ASSERT_EQ(std::system(("dpkg-deb -x '" + deb + "' '" + (dir / "root").string() + "'").c_str()), 0);
  const std::string tiff = (dir / "sample.tif").string();
  EXPECT_EQ(ShellOutput("env -i PATH=/usr/bin:/bin '" + (dir / "root/usr/bin/orvelline").string() + "' -q '" + tiff +
                        "' 2>&1; echo status=$?"),
            "status=0");
  EXPECT_EQ(ReadBytes(tiff).rfind("II*", 0), 0u);
}

}  // namespace
