// Reading HKEY_LOCAL_MACHINE from a Wine prefix's system.reg.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "FakePrefix.h"
#include "installer/WineRegistry.h"

namespace {

using orv::WineRegistry;

constexpr const char* kHeader = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n";
// Written with single backslashes, while the file doubles each backslash in key names.
constexpr const char* kKey = "Software\\Adobe\\Photoshop\\10.0";

// Writes the text as system.reg and loads only the key kKey, refusing files larger than limit
// bytes (1 MiB by default).
WineRegistry LoadText(const TempFolder& folder, const std::string& text, std::uintmax_t limit = 1u << 20) {
  const fs::path path = folder.Path() / "system.reg";
  WriteFile(path, text);
  return WineRegistry::Load(path.string(), {kKey}, limit);
}

// Wraps one value line under the Photoshop 10.0 key and reads ApplicationPath from it; an empty
// result means the value is missing or not a readable string.
std::optional<std::string> ValueOf(const std::string& line) {
  TempFolder folder;
  return LoadText(folder, std::string(kHeader) + "[Software\\\\Adobe\\\\Photoshop\\\\10.0] 12\n" + line + "\n")
      .ReadString(kKey, "ApplicationPath");
}

TEST(WineRegistry, ValueFormsAsWineWritesThem) {
  struct Case {
    std::string line;
    std::optional<std::string> expected;
  };
  const std::string longPath(1100, 'x');
  // \x escapes in quoted strings become UTF-8, with a surrogate pair joined into one character,
  // and \101 is an octal escape. str(2) and hex(2) values count as strings, the hex bytes being
  // UTF-16LE that may continue over a backslash-newline. dword, plain hex, unterminated quotes,
  // bad hex digits and over-long values give nothing. Text after the closing quote is ignored.
  const Case cases[] = {
      {R"("ApplicationPath"="C:\\Program Files\\Adobe\\Adobe Photoshop CS3\\")",
       "C:\\Program Files\\Adobe\\Adobe Photoshop CS3\\"},
      {R"("applicationpath"="C:\\a")", "C:\\a"},  // names ignore case
      {R"("ApplicationPath"="C:\\Programme\\M\x00fcller \"CS3\"\\")", "C:\\Programme\\M\xC3\xBCller \"CS3\"\\"},
      {R"("ApplicationPath"="C:\\\xd83d\xde00")", "C:\\\xF0\x9F\x98\x80"},  // a surrogate pair
      {R"("ApplicationPath"="tab\there\101")",
       "tab\there"
       "A"},
      {R"("ApplicationPath"=str(2):"%ProgramFiles%\\Adobe\\")", "%ProgramFiles%\\Adobe\\"},
      {"\"ApplicationPath\"=hex(2):43,00,3a,00,5c,00,50,00,\\\n  53,00,5c,00,00,00", "C:\\PS\\"},
      {R"("ApplicationPath"=dword:00000001)", std::nullopt},
      {R"("ApplicationPath"=hex:43,00)", std::nullopt},
      {R"("ApplicationPath"="C:\\unterminated)", std::nullopt},
      {R"("ApplicationPath"=hex(2):4g,00)", std::nullopt},
      {R"("ApplicationPath"="C:\\Dir\\" trailing)", "C:\\Dir\\"},
      {"\"ApplicationPath\"=\"" + longPath + "\"", std::nullopt},  // beyond a 1024-byte buffer
      {R"("Other"="C:\\a")", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ValueOf(c.line), c.expected) << c.line;
}

// Key names match without regard to case, and keys that were not requested are dropped even when
// they are in the file.
TEST(WineRegistry, KeysIgnoreCaseAndOthersAreNotKept) {
  TempFolder folder;
  const WineRegistry registry = LoadText(folder, std::string(kHeader) +
                                                     "[SOFTWARE\\\\adobe\\\\Photoshop\\\\10.0] 1\n\"A\"=\"1\"\n"
                                                     "[Software\\\\Adobe\\\\Photoshop\\\\11.0] 1\n\"A\"=\"2\"\n");
  EXPECT_EQ(registry.ReadString(kKey, "A"), "1");
  EXPECT_TRUE(registry.HasKey("software\\ADOBE\\photoshop\\10.0"));
  EXPECT_FALSE(registry.HasKey("Software\\Adobe\\Photoshop\\11.0")) << "not asked for";
}

// In a win64 prefix the Wow6432Node copy of the key is the one read.
TEST(WineRegistry, A64BitPrefixShowsThe32BitView) {
  TempFolder folder;
  const WineRegistry registry =
      LoadText(folder, std::string(kHeader) +
                           "#arch=win64\n\n[Software\\\\Adobe\\\\Photoshop\\\\10.0] 1\n\"A\"=\"64\"\n"
                           "[Software\\\\Wow6432Node\\\\Adobe\\\\Photoshop\\\\10.0] 1\n\"A\"=\"32\"\n");
  EXPECT_EQ(registry.ReadString(kKey, "A"), "32");
}

// Content that cannot be a Wine registry, an empty file, an oversized file, a missing path and a
// folder all throw, and the first three must name the file.
TEST(WineRegistry, DamagedFilesGiveAClearErrorOrNothing) {
  TempFolder folder;
  // Refused with a sentence naming the file.
  for (const std::string& text : {std::string("\x7f"
                                              "ELF\x02\x01\x01",
                                              7),
                                  std::string(), std::string("REGEDIT4\n")}) {
    try {
      LoadText(folder, text);
      ADD_FAILURE() << "accepted a file that is no Wine registry";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("system.reg"), std::string::npos) << e.what();
    }
  }
  // 2000 bytes of body already exceed the limit of 1000.
  EXPECT_THROW(LoadText(folder, std::string(kHeader) + std::string(2000, ';'), 1000), std::runtime_error)
      << "larger than the limit";
  EXPECT_THROW(WineRegistry::Load((folder.Path() / "missing.reg").string(), {kKey}), std::runtime_error);
  EXPECT_THROW(WineRegistry::Load(folder.Path().string(), {kKey}), std::runtime_error) << "a folder";

  // Readable but damaged: whatever cannot be parsed is simply not there.
  std::string binary(4096, '\0');
  // A fixed pattern of arbitrary bytes, the same on every run.
  for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>((i * 7919) & 0xff);
  // These files pass the header check and the size limit (300000 bytes is under 1 MiB), so loading
  // succeeds and only the lookup comes back empty.
  for (const std::string& body :
       {std::string("[Software\\\\Adobe\\\\Photoshop\\\\10.0"),  // cut inside a key
        std::string("[Software\\\\Adobe\\\\Photoshop\\\\10.0] 1\n\"ApplicationPath\""),
        std::string("[Software\\\\Adobe\\\\Photoshop\\\\10.0] 1\n\"ApplicationPath\"=hex(2):\\"),
        std::string("[Software\\\\Adobe\\\\Photoshop\\\\10.0] 1\n\"A\\"), binary, std::string(300000, '[')}) {
    EXPECT_EQ(LoadText(folder, std::string(kHeader) + body).ReadString(kKey, "ApplicationPath"), std::nullopt);
  }
}

}  // namespace
