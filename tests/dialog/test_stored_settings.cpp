// Settings that outlive a run: what a stored document does to the next run,
// what OK writes, and that a failed write loses nothing.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Window.H>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <sstream>

#include "DialogSession.h"
#include "dialog/StoredSettings.h"
#include "host/LinkedPlugin.h"
#include "host/RenderWithoutDialog.h"
#include "host/TileRender.h"
#include "platform/Display.h"

namespace {

namespace fs = std::filesystem;
using orv::SettingsObject;

std::string Text(const SettingsObject& document) {
  std::ostringstream out;
  orv::WriteFormatted(out, document);
  return out.str();
}

// Reads the whole file as bytes so comparisons are exact. A file that cannot be opened reads as an
// empty string.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A file or folder nobody may write to, root included: its mode takes the
// write bits away from users, the immutable attribute from root.
class ReadOnly {
 public:
  // Keeps the permission bits (mask 07777) for the destructor and clears the three write bits.
  // Under root, which mode bits do not stop, it also sets the immutable flag. A write is then
  // probed: inside a folder by creating "probe", on a file by opening it for append. Works() is
  // true only when that probe fails.
  explicit ReadOnly(std::string path) : path_(std::move(path)) {
    struct stat info {};
    ::stat(path_.c_str(), &info);
    mode_ = info.st_mode & 07777;
    ::chmod(path_.c_str(), mode_ & ~0222);
    if (::geteuid() == 0) SetImmutable(true);
    const bool folder = S_ISDIR(info.st_mode);
    const std::string probe = folder ? path_ + "/probe" : path_;
    // O_APPEND without O_TRUNC means a probe that does get in leaves the file's content as it was.
    const int fd = ::open(probe.c_str(), folder ? O_CREAT | O_WRONLY : O_WRONLY | O_APPEND, 0600);
    works_ = fd < 0;
    if (fd >= 0) {
      ::close(fd);
      // A probe file that could be created in the folder is removed again, so the folder's listing
      // is unchanged.
      if (folder) ::unlink(probe.c_str());
    }
  }
  // The immutable flag comes off first, because an immutable file's mode cannot be changed. Then
  // the saved bits return.
  ~ReadOnly() {
    SetImmutable(false);
    ::chmod(path_.c_str(), mode_);
  }
  bool Works() const { return works_; }

 private:
  // Reads the file's attribute flags and flips only FS_IMMUTABLE_FL, keeping the others. If the
  // path cannot be opened or the flags cannot be read, it does nothing.
  void SetImmutable(bool on) {
    const int fd = ::open(path_.c_str(), O_RDONLY);
    if (fd < 0) return;
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
      ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    ::close(fd);
  }
  std::string path_;
  mode_t mode_ = 0;
  bool works_ = false;
};

// Path() is the settings file the runs read and write. Store writes raw text there, so a test can
// plant documents the writer would never produce. Each OpenPattern starts a new run on a 120 × 80
// pattern, which reads whatever is stored.
class StoredSettings : public orv::test::DialogSession {
 protected:
  std::string Path() const { return orv::SettingsPath(); }
  void Store(const std::string& text) { std::ofstream(Path(), std::ios::binary) << text; }
  void Store(const SettingsObject& document) { Store(Text(document)); }
  void OpenPattern() { Open(PatternDocument(120, 80, 32)); }
};

// The defaults come from a first run, and Close ends it, so every case below starts from a fresh
// run reading only its own stored text.
TEST_F(StoredSettings, WhatAStoredDocumentDoesToTheNextRun) {
  OpenPattern();
  const SettingsObject defaults = orv::CollectSettings(*context);
  Close();
  // Every case starts from the defaults with geometry 40, 30, 1200 × 800. An expected 1200 × 800
  // shows the geometry was taken. 1000 × 665 is the size each run falls back to when it takes
  // none.
  auto with = [&](std::function<void(SettingsObject&)> change) {
    SettingsObject document = defaults;
    document["dialog_x"] = 40;
    document["dialog_y"] = 30;
    document["dialog_w"] = 1200;
    document["dialog_h"] = 800;
    change(document);
    return Text(document);
  };
  auto receptorBrightness = [](SettingsObject& d, double value) {
    d["Orvelline"]["Receptor"]["ToneMapping"]["Brightness"] = value;
  };
  // brightness 5.0 and panorama 0 are what a run shows when the stored document does not change
  // them.
  struct Expect {
    int w, h, load;
    double scale;
    int active;
    double brightness = 5.0;
    int panorama = 0;
  };
  struct Case {
    const char* what;
    std::string text;
    Expect expect;
  } cases[] = {
      {"no changes but the geometry", with([](SettingsObject&) {}), {1200, 800, 1, 1.0, OrvellineUI::kCompressor}},
      {"load 0 keeps the defaults though the file holds others",
       with([&](SettingsObject& d) {
         // With load 0 none of the rest is taken: not the 1200 × 800 geometry, scale 4, the
         // Receptor tab or brightness 8.
         d["load"] = 0;
         d["scale"] = 4.0;
         d["Orvelline"]["Active"] = "Receptor";
         receptorBrightness(d, 8.0);
       }),
       {1000, 665, 0, 1.0, OrvellineUI::kCompressor}},
      {"Active names a tab exactly",
       with([](SettingsObject& d) { d["Orvelline"]["Active"] = "Receptor"; }),
       {1200, 800, 1, 1.0, OrvellineUI::kReceptor}},
      {"any other Active leaves the Compressor",
       with([](SettingsObject& d) { d["Orvelline"]["Active"] = "receptor"; }),
       {1200, 800, 1, 1.0, OrvellineUI::kCompressor}},
      {"a real scale below 1",
       with([](SettingsObject& d) { d["scale"] = 0.25; }),
       {1200, 800, 1, 0.25, OrvellineUI::kCompressor}},
      {"no Orvelline: operator defaults, the rest applied",
       with([&](SettingsObject& d) {
         d.erase("Orvelline");
         d["scale"] = 3.0;
         d["360 Pano"] = 1;
       }),
       {1200, 800, 1, 3.0, OrvellineUI::kCompressor, 5.0, 1}},
      {"parameters of the operators",
       with([&](SettingsObject& d) { receptorBrightness(d, 7.5); }),
       {1200, 800, 1, 1.0, OrvellineUI::kCompressor, 7.5}},
      // Members of another type count as absent.
      {"wrong types",
       with([](SettingsObject& d) {
         // Each member has the wrong JSON type: an integer scale, a string width, a real height, a
         // real load, an integer Active. Each keeps its default, so load stays 1 and the window
         // 1000 × 665.
         d["scale"] = 2;
         d["dialog_w"] = "1300";
         d["dialog_h"] = 900.0;
         d["load"] = 0.0;
         d["Orvelline"]["Active"] = 1;
       }),
       {1000, 665, 1, 1.0, OrvellineUI::kCompressor}},
      {"a missing coordinate keeps its default",
       with([](SettingsObject& d) { d.erase("dialog_w"); }),
       {1000, 800, 1, 1.0, OrvellineUI::kCompressor}},
      // Out of range: brought into what the window and the canvas can show.
      {"huge scale and size",
       with([](SettingsObject& d) {
         // Scale 1e308 is brought down to 1024 and a width of 2^40 to 32767. The negative height
         // is not clamped but keeps the default 665. In the next cases scale -2.0 keeps 1.0, while
         // 1e-300 is raised to 1/64.
         d["scale"] = 1e308;
         d["dialog_w"] = int64_t(1) << 40;
         d["dialog_h"] = -5;
       }),
       {32767, 665, 1, 1024.0, OrvellineUI::kCompressor}},
      {"negative and tiny scales",
       with([](SettingsObject& d) { d["scale"] = -2.0; }),
       {1200, 800, 1, 1.0, OrvellineUI::kCompressor}},
      {"tiny scale",
       with([](SettingsObject& d) { d["scale"] = 1e-300; }),
       {1200, 800, 1, 1.0 / 64, OrvellineUI::kCompressor}},
      {"operator values beyond their sliders",
       with([&](SettingsObject& d) {
         // Brightness 1e308 ends at 10, the top of its slider.
         receptorBrightness(d, 1e308);
         d["Orvelline"]["Receptor"]["ToneMapping"]["Compression"] = -3.0;
       }),
       {1200, 800, 1, 1.0, OrvellineUI::kCompressor, 10.0}},
      {"curves of no, one and a hundred thousand points",
       with([&](SettingsObject& d) {
         // A curve of no values, one of a single point (two values), and one of 100000 points
         // (200000 values alternating x and y). The check at the loop's end requires every
         // operator's curve to equal its default afterwards.
         d["Orvelline"]["Simplex"]["PostProcessing"]["Curve"] = SettingsObject::array();
         d["Orvelline"]["Receptor"]["PostProcessing"]["Curve"] = {0.5, 0.5};
         SettingsObject& many = d["Orvelline"]["Compressor"]["PostProcessing"]["Curve"] = SettingsObject::array();
         for (int i = 0; i < 200000; ++i) many.push_back(i % 2 ? 0.5 : i / 2e5);
       }),
       {1200, 800, 1, 1.0, OrvellineUI::kCompressor}},
      // Of repeated keys the first counts, as a reader that looks members up does.
      {"repeated keys",
       "{\"load\" : 1, \"dialog_w\" : 1100, \"dialog_w\" : 1500, \"load\" : 0}",
       {1100, 665, 1, 1.0, OrvellineUI::kCompressor}},
      {"cut short", with([](SettingsObject&) {}).substr(0, 200), {1000, 665, 1, 1.0, OrvellineUI::kCompressor}},
      {"not an object", "[1, 2, 3]", {1000, 665, 1, 1.0, OrvellineUI::kCompressor}},
      {"NaN by hand costs that value",
       "{\"dialog_w\" : 1100, \"scale\" : NaN}",
       {1100, 665, 1, 1.0, OrvellineUI::kCompressor}},
      {"deeply nested",
       "{\"dialog_w\" : 1100, \"Orvelline\" : " + std::string(100000, '[') + std::string(100000, ']') + "}",
       {1100, 665, 1, 1.0, OrvellineUI::kCompressor}},
  };
  // For each case the text is stored and a new run opened. The run's window, controls, active tab,
  // Receptor brightness and panorama are then compared with the case's expectations.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Store(c.text);
    OpenPattern();
    EXPECT_EQ(context->window->w(), c.expect.w);
    EXPECT_EQ(context->window->h(), c.expect.h);
    EXPECT_EQ(context->loadToggle->value(), c.expect.load);
    EXPECT_DOUBLE_EQ(context->scaleSlider->value(), c.expect.scale);
    // The scale's text display must agree with the slider, so both are set from the same value.
    EXPECT_EQ(context->scaleDisplay->value(), orv::ScalePercent(c.expect.scale));
    EXPECT_EQ(context->Operators().ActiveIndex(), c.expect.active);
    EXPECT_DOUBLE_EQ(context->Operators().Receptor().brightnessControl->value(), c.expect.brightness);
    EXPECT_EQ(context->Stage().Panorama(), c.expect.panorama);
    // In every case all three curves must stay at their defaults, including the cases that stored
    // curves.
    const SettingsObject now = orv::CollectSettings(*context);
    for (const char* name : {"Simplex", "Receptor", "Compressor"})
      EXPECT_EQ(now["Orvelline"][name]["PostProcessing"]["Curve"],
                defaults["Orvelline"][name]["PostProcessing"]["Curve"])
          << name;
    // However damaged the document, the run must end set-up ready.
    EXPECT_TRUE(context->Ready());
  }
}

// OK writes load 0 together with the state the user left. The next run then ignores that state:
// Compressor and brightness 5 instead of Receptor and 8.
TEST_F(StoredSettings, OkWithLoadOffWritesLoad0AndTheNextRunStartsWithDefaults) {
  OpenPattern();
  context->Operators().Receptor().brightnessControl->value(8.0);
  context->Operators().SelectOperator(OrvellineUI::kReceptor);
  context->loadToggle->value(0);
  ASSERT_TRUE(orv::SaveSettings(*context));
  const std::string written = FileText(Path());
  // The trailing ",\n" checks the exact formatted member, not merely the substring.
  EXPECT_NE(written.find("\"load\" : 0,\n"), std::string::npos);
  EXPECT_NE(written.find("\"scale\" : 1.000000000000000,\n"), std::string::npos) << "a whole scale is still a real";
  EXPECT_NE(written.find("\"Brightness\" : 8.000000000000000\n"), std::string::npos);

  OpenPattern();
  EXPECT_EQ(context->loadToggle->value(), 0);
  EXPECT_EQ(context->Operators().ActiveIndex(), OrvellineUI::kCompressor);
  EXPECT_DOUBLE_EQ(context->Operators().Receptor().brightnessControl->value(), 5.0);
  // Opening the run must leave the stored bytes unchanged.
  EXPECT_EQ(FileText(Path()), written) << "set-up only reads";
}

// The alert the user sees, read and closed as the user would.
std::string gAlertText;
// A timer callback that polls every 0.05 s until a modal window exists. It then appends every
// child's label, each followed by "|", to gAlertText and hides the window, so the save that opened
// the alert can return. Callers clear gAlertText first and remove the timeout afterwards.
void CloseAlert(void*) {
  Fl_Window* alert = Fl::modal();
  if (!alert) {
    Fl::repeat_timeout(0.05, CloseAlert);
    return;
  }
  for (int i = 0; i < alert->children(); ++i)
    if (const char* label = alert->child(i)->label()) gAlertText += std::string(label) + "|";
  alert->hide();
}

// A first save makes the baseline file. Brightness 9 then makes any successful later write differ
// from it.
TEST_F(StoredSettings, AFailedWriteKeepsTheOldFileAndTellsTheUser) {
  if (!orv::DisplayAvailable()) GTEST_SKIP() << "the alert needs a display";
  OpenPattern();
  ASSERT_TRUE(orv::SaveSettings(*context));
  const std::string old = FileText(Path());
  const fs::path folder = fs::path(Path()).parent_path();
  context->Operators().Receptor().brightnessControl->value(9.0);
  // Each failure must return false and show the alert with the path and both questions. The old
  // bytes must stay, and nothing may be left in the folder but subfolders and the settings file
  // itself.
  auto saveFails = [&] {
    gAlertText.clear();
    Fl::add_timeout(0.05, CloseAlert);
    EXPECT_FALSE(orv::SaveSettings(*context));
    Fl::remove_timeout(CloseAlert);
    EXPECT_NE(gAlertText.find("Can't write to file \"" + Path() +
                              "\".\nDoes the file exist?\nDo you have permission to write to the file?"),
              std::string::npos)
        << gAlertText;
    EXPECT_EQ(FileText(Path()), old);
    for (const auto& entry : fs::directory_iterator(folder))
      EXPECT_TRUE(entry.is_directory() || entry.path() == Path()) << "left behind: " << entry.path();
  };
  {
    SCOPED_TRACE("a read-only folder and file");
    // Both guards live only in this block. The file's guard is destroyed first, then the folder's,
    // so modes and flags are restored before the next part.
    ReadOnly readOnlyFolder(folder);
    ReadOnly readOnlyFile(Path());
    // Some file systems ignore the modes and flags. There the save could not fail, and the test
    // skips.
    if (!readOnlyFolder.Works() || !readOnlyFile.Works()) GTEST_SKIP() << "this file system lets anyone write";
    saveFails();
  }
  {
    // The disk fills up halfway through the document.
    SCOPED_TRACE("a write cut short");
    // A 200-byte file size limit makes the write fail partway through. SIGXFSZ is ignored so the
    // process is not killed, and the write instead fails with EFBIG. The limit and the handler are
    // restored right after.
    rlimit limit{}, previous{};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    limit = previous;
    limit.rlim_cur = 200;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    saveFails();
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, oldHandler);
  }
  // A folder that is read-only around a writable file: the file is rewritten in place.
  {
    // With only the folder read-only, no new file can be created beside the settings file. The
    // save must still succeed and put brightness 9 into the existing file.
    ReadOnly readOnlyFolder(folder);
    EXPECT_TRUE(orv::SaveSettings(*context));
  }
  EXPECT_NE(FileText(Path()).find("\"Brightness\" : 9.000000000000000"), std::string::npos);
}

// A hand-edited file that no longer parses: the user is told, and OK keeps a
// copy of it before writing good settings in its place.
TEST_F(StoredSettings, AnUnreadableFileIsReportedAndKeptWhenOkReplacesIt) {
  // The doubled comma makes the document unreadable. Opening reports it on stderr, uses the
  // default width 1000 and creates no copy. The first save then keeps the old bytes at
  // UnreadableCopyPath and writes a readable file.
  const std::string broken = "{\"dialog_w\" : 1100, \"scale\" : 1.0,,}";
  const std::string copy = orv::UnreadableCopyPath(Path());
  Store(broken);
  testing::internal::CaptureStderr();
  OpenPattern();
  EXPECT_NE(testing::internal::GetCapturedStderr().find(orv::UnreadableMessage(Path())), std::string::npos);
  EXPECT_EQ(context->window->w(), 1000) << "the defaults are used";
  EXPECT_FALSE(fs::exists(copy)) << "set-up only reads";

  ASSERT_TRUE(orv::SaveSettings(*context));
  EXPECT_EQ(FileText(copy), broken);
  ASSERT_TRUE(orv::ReadSettingsDocument(Path()));

  // Once the file reads again, set-up is quiet and saving leaves the kept copy alone.
  testing::internal::CaptureStderr();
  OpenPattern();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(orv::SaveSettings(*context));
  EXPECT_EQ(FileText(copy), broken);
}

// Each broken edit gets a copy of its own beside the file, under the first
// name nothing else holds; none is ever written over.
TEST_F(StoredSettings, SuccessiveBrokenFilesAreEachKept) {
  // The three texts are unreadable in different ways. Each save with a broken file in place keeps
  // a copy under ".unreadable", then ".unreadable-2", and so on.
  const std::string first = "{\"load\" : 1,";
  const std::string second = "{\"load\" : ]";
  const std::string third = "{\"scale\" : 2.0 \"load\" : 1}";
  OpenPattern();
  Store(first);
  ASSERT_TRUE(orv::SaveSettings(*context));
  Store(second);
  ASSERT_TRUE(orv::SaveSettings(*context));
  EXPECT_EQ(FileText(Path() + ".unreadable"), first);
  EXPECT_EQ(FileText(Path() + ".unreadable-2"), second);

  // A folder, and a link that leads nowhere, already hold the next names.
  fs::create_directory(Path() + ".unreadable-3");
  fs::create_symlink("missing/elsewhere", Path() + ".unreadable-4");
  Store(third);
  ASSERT_TRUE(orv::SaveSettings(*context));
  EXPECT_EQ(FileText(Path() + ".unreadable-5"), third);
  EXPECT_TRUE(fs::is_empty(Path() + ".unreadable-3"));
  EXPECT_FALSE(fs::exists(fs::path(Path()).parent_path() / "missing"));
  EXPECT_EQ(FileText(Path() + ".unreadable"), first);
  EXPECT_EQ(FileText(Path() + ".unreadable-2"), second);
  ASSERT_TRUE(orv::ReadSettingsDocument(Path()));
}

// When no copy can be made, nothing is written over the file and the user is
// told, in the dialog and on stderr, which file, which copy and why. The
// causes are ones root meets too: a name too long for its copy, a disk that
// fills up halfway through the copy.
TEST_F(StoredSettings, NothingIsSavedWhenTheCopyOfAnUnreadableFileCannotBeMade) {
  if (!orv::DisplayAvailable()) GTEST_SKIP() << "the alert needs a display";
  // The padding makes the text over 2000 bytes, so a 700-byte limit cuts the copy partway through.
  const std::string broken = "{\"scale\" : 2.0 \"load\" : 1, \"pad\" : \"" + std::string(2000, 'x') + "\"}";
  const fs::path folder = home.root / "settings";
  fs::create_directories(folder);
  struct Case {
    const char* name;
    std::string file;  // the settings file's name in `folder`
    rlim_t sizeLimit;  // the largest file the process may write
    std::string why;   // what the message gives as the cause
  };
  // A 250-character name leaves no room for the copy's longer name, which fails with ENAMETOOLONG.
  // The 700-byte limit fails with EFBIG. The expected cause is the system's own text for each
  // code.
  const Case cases[] = {
      {"a file name with no room for the copy's", std::string(250, 's'), RLIM_INFINITY, std::strerror(ENAMETOOLONG)},
      {"a disk full halfway through the copy", "orvelline.prefs", 700, std::strerror(EFBIG)},
  };
  OpenPattern();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (folder / c.file).string();
    // ORVELLINE_SETTINGS points the run at this case's file until the scope ends.
    orv::test::ScopedEnv chosen("ORVELLINE_SETTINGS", path);
    Store(broken);
    const std::string copy = orv::UnreadableCopyPath(path);

    rlimit previous{};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    rlimit limit = previous;
    // The soft limit may not exceed the hard one, so the minimum keeps setrlimit from failing. For
    // the RLIM_INFINITY case this means no tighter limit than the process already has.
    limit.rlim_cur = std::min(c.sizeLimit, previous.rlim_max);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    gAlertText.clear();
    testing::internal::CaptureStderr();
    Fl::add_timeout(0.05, CloseAlert);
    const bool saved = orv::SaveSettings(*context);
    Fl::remove_timeout(CloseAlert);
    const std::string err = testing::internal::GetCapturedStderr();
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(FileText(path), broken) << "the unreadable file is not written over";
    // Only the settings file may remain: no partial copy and no temporary file.
    for (const auto& entry : fs::directory_iterator(folder))
      EXPECT_EQ(entry.path(), path) << "left behind: " << entry.path();
    // The alert and stderr must each give the headline, the settings path, the copy's path and the
    // cause.
    for (const std::string& told : {gAlertText, err}) {
      EXPECT_NE(told.find("The settings were not saved"), std::string::npos) << told;
      EXPECT_NE(told.find("\"" + path + "\""), std::string::npos) << told;
      EXPECT_NE(told.find("\"" + copy + "\""), std::string::npos) << told;
      EXPECT_NE(told.find(c.why), std::string::npos) << told;
    }
    // The file is removed so the next case's folder listing holds only its own file.
    fs::remove(path);
  }
}

// A value no reader takes costs that value: the rest of the file is read, the
// key takes its default, and the user is told which key fell back.
TEST_F(StoredSettings, ABadValueCostsOnlyThatValue) {
  // badKeys lists the keys whose per-key message must appear on stderr. check confirms that the
  // good members around them were applied and that each bad key kept its default.
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> badKeys;
    std::function<void(OrvRunContext&)> check;  // what the rest of the file gave and the bad key kept
  };
  // receptor.substr(15) drops the first 15 characters, "\"Orvelline\" : {" (11 + 3 + 1), leaving
  // the Receptor part to nest inside an Orvelline object that is already open.
  const std::string receptor = "\"Orvelline\" : {\"Receptor\" : {\"ToneMapping\" : ";
  const Case cases[] = {
      {"a bare NaN",
       "{\"dialog_w\" : 1100, \"scale\" : NaN, \"360 Pano\" : 1}",
       {"scale"},
       [](OrvRunContext& c) {
         EXPECT_EQ(c.window->w(), 1100);
         EXPECT_EQ(c.scaleSlider->value(), 1.0);
         EXPECT_TRUE(c.Stage().Panorama());
       }},
      {"an infinity deep down",
       "{" + receptor + "{\"Brightness\" : -Infinity, \"Compression\" : 3.5}}}}",
       {"Orvelline/Receptor/ToneMapping/Brightness"},
       [](OrvRunContext& c) {
         EXPECT_EQ(c.Operators().Receptor().Parameters().compression, 3.5);
         EXPECT_EQ(c.Operators().Receptor().Parameters().brightness, 5.0);
       }},
      {"a text where a number belongs",
       "{\"dialog_w\" : 1100, \"scale\" : \"big\", " + receptor +
           "{\"Brightness\" : \"bright\", \"Compression\" : 3.5}}}}",
       {"scale", "Orvelline/Receptor/ToneMapping/Brightness"},
       [](OrvRunContext& c) {
         EXPECT_EQ(c.window->w(), 1100);
         EXPECT_EQ(c.scaleSlider->value(), 1.0);
         EXPECT_EQ(c.Operators().Receptor().Parameters().compression, 3.5);
         EXPECT_EQ(c.Operators().Receptor().Parameters().brightness, 5.0);
       }},
      {"a real where a whole number belongs, a number where an object belongs",
       "{\"dialog_w\" : 1100.5, \"scale\" : 2.0, \"Orvelline\" : {\"Receptor\" : 7, \"Compressor\" : {\"ToneMapping\" "
       ": "
       "{\"Compression\" : 6.5}}}}",
       {"dialog_w", "Orvelline/Receptor"},
       [](OrvRunContext& c) {
         EXPECT_EQ(c.window->w(), 1000);
         EXPECT_EQ(c.scaleSlider->value(), 2.0);
         EXPECT_EQ(c.Operators().Compressor().Parameters().compression, 6.5);
       }},
      {"a whole number where a real belongs",
       "{\"dialog_w\" : 1100, \"scale\" : 2}",
       {"scale"},
       [](OrvRunContext& c) {
         EXPECT_EQ(c.window->w(), 1100);
         EXPECT_EQ(c.scaleSlider->value(), 1.0);
       }},
      {"bytes that are no UTF-8 in a text",
       "{\"dialog_w\" : 1100, \"profile\" : \"bad \xff byte\", \"Orvelline\" : {\"Active\" : \"Rec\xe9ptor\", " +
           receptor.substr(15) + "{\"Compression\" : 3.5}}}}",
       {"profile", "Orvelline/Active"},
       [](OrvRunContext& c) {
         EXPECT_EQ(c.window->w(), 1100);
         EXPECT_EQ(c.Operators().ActiveIndex(), OrvellineUI::kCompressor);
         EXPECT_EQ(c.Operators().Receptor().Parameters().compression, 3.5);
       }},
      {"a curve with a point that is no number",
       "{\"dialog_w\" : 1100, \"Orvelline\" : {\"Receptor\" : {\"PostProcessing\" : {\"Curve\" : [0.0, 0.1, \"x\", "
       "1.0], \"Saturation\" : 1.5}}}}",
       {"Orvelline/Receptor/PostProcessing/Curve"},
       [](OrvRunContext& c) { EXPECT_EQ(c.window->w(), 1100); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Store(c.text);
    testing::internal::CaptureStderr();
    OpenPattern();
    const std::string err = testing::internal::GetCapturedStderr();
    c.check(*context);
    for (const std::string& key : c.badKeys)
      EXPECT_NE(err.find(orv::UnreadableValueMessage(Path(), key)), std::string::npos) << key << "\n" << err;
    // A readable file with bad values must not bring the whole-file fallback message.
    EXPECT_EQ(err.find("cannot be read: the defaults are used"), std::string::npos) << err;
    const std::string kept = orv::UnreadableCopyPath(Path());
    ASSERT_TRUE(orv::SaveSettings(*context));
    // Saving must make no copy, because the file parsed.
    EXPECT_FALSE(fs::exists(kept)) << "a readable file with a bad value is no broken file";
  }
}

// Every panel changed, curves edited, panorama on.
SettingsObject ChangedSettings(const SettingsObject& defaults) {
  // Starts from the defaults and changes the scale, panorama, Zenith, the active tab and every
  // operator's panels. The curves hold three points each, with x and y alternating.
  SettingsObject changed = defaults;
  changed["scale"] = 2.0;
  changed["360 Pano"] = 1;
  changed["Zenith"] = 1;
  SettingsObject& operators = changed["Orvelline"];
  operators["Active"] = "Receptor";
  for (const char* name : {"Simplex", "Receptor", "Compressor"}) {
    SettingsObject& post = operators[name]["PostProcessing"];
    post["Curve"] = {0.0, 0.1, 0.4, 0.55, 1.0, 0.9};
    post["LeftAxisScaling"] = 1;
    post["CurvePL"] = 0;
    post["Saturation"] = 1.5;
  }
  operators["Receptor"]["ToneMapping"] = {{"Compression", 3.5}, {"Brightness", 7.25}};
  SettingsObject& compressor = operators["Compressor"]["ToneMapping"];
  compressor["Compression"] = 6.5;
  compressor["Contrast"] = 3.0;
  compressor["ContrastExpand"] = 0;
  compressor["ContrastActive"] = "Luminance";
  compressor["ContrastFrequencyCurve"] = {0.0, 0.3, 0.5, 0.6, 1.0, 0.4};
  compressor["ContrastFrequencyCurvePL"] = 0;
  compressor["ContrastIntensityCurve"] = {0.0, 0.5, 1.0, 1.0};
  compressor["Smoothing"] = 2.5;
  compressor["SmoothingCurve"] = {0.0, 0.2, 1.0, 0.8};
  return changed;
}

// Every panel changed, curves edited, panorama on: what OK saves, the next run
// loads and saves again byte for byte, and renders the same image with it.
TEST_F(StoredSettings, ARoundTripOfAChangedStateRendersTheSameImage) {
  // Stores the changed state and opens a run on it. Every operator's panels must differ from the
  // defaults, the Receptor object must match exactly, and Active and panorama must be taken. The
  // run then saves and renders.
  OpenPattern();
  const SettingsObject defaults = orv::CollectSettings(*context);
  const SettingsObject changed = ChangedSettings(defaults);
  Store(changed);

  // For each operator in turn: select it, recompute and render the final image. The output is
  // collected channel by channel, row by row, so two runs can be compared value for value.
  auto renders = [&] {
    std::vector<std::vector<float>> images;
    for (int op : {OrvellineUI::kSimplex, OrvellineUI::kReceptor, OrvellineUI::kCompressor}) {
      context->Operators().SelectOperator(op);
      orv::RecomputeAll(*context);
      orv::RenderFinal(*context);
      EXPECT_EQ(*host->ResultWord(), 0);
      std::vector<float> values;
      const orvhost::Document& out = host->Output();
      for (int k = 0; k < 3; ++k)
        for (int y = 0; y < out.Height(); ++y)
          for (int x = 0; x < out.Width(); ++x) values.push_back(out.Value(k, x, y));
      images.push_back(std::move(values));
    }
    return images;
  };

  OpenPattern();
  const SettingsObject loaded = orv::CollectSettings(*context);
  for (const char* name : {"Simplex", "Receptor", "Compressor"})
    EXPECT_NE(loaded["Orvelline"][name], defaults["Orvelline"][name]) << name << " took nothing";
  EXPECT_EQ(loaded["Orvelline"]["Receptor"], changed["Orvelline"]["Receptor"]);
  EXPECT_EQ(loaded["Orvelline"]["Active"], "Receptor");
  EXPECT_EQ(loaded["360 Pano"], 1);
  ASSERT_TRUE(orv::SaveSettings(*context));
  const std::string first = FileText(Path());
  const auto firstImages = renders();

  // A third run loads what the second saved. Its save must match byte for byte, and every
  // operator's floats must be exactly equal.
  OpenPattern();
  ASSERT_TRUE(orv::SaveSettings(*context));
  EXPECT_EQ(FileText(Path()), first);
  const auto secondImages = renders();
  for (int op = 0; op < 3; ++op) EXPECT_TRUE(firstImages[op] == secondImages[op]) << "operator " << op;
}

// The run without dialog builds no window, yet renders with the stored
// settings exactly what the dialog renders once it has loaded them.
TEST_F(StoredSettings, TheRunWithoutDialogRendersWhatTheDialogWould) {
  // Ten cases in all: one with load off, then each operator made active with no Auto, with the
  // levels' Auto, or with the whole operator's Auto. Each renders first through the dialog, then
  // through the run without dialog, and the pixels must be equal.
  OpenPattern();
  const SettingsObject defaults = orv::CollectSettings(*context);
  auto pixels = [&] {
    std::vector<float> values;
    const orvhost::Document& out = host->Output();
    for (int k = 0; k < 3; ++k)
      for (int y = 0; y < out.Height(); ++y)
        for (int x = 0; x < out.Width(); ++x) values.push_back(out.Value(k, x, y));
    return values;
  };
  // Auto: the levels' "Auto", or the page's "Auto" for the whole operator.
  enum class Auto { None, Levels, Operator };
  struct Case {
    const char* what;
    SettingsObject document;
    Auto chosen;
  };
  std::vector<Case> cases;
  SettingsObject notLoaded = ChangedSettings(defaults);
  notLoaded["load"] = 0;
  cases.push_back({"Load off", notLoaded, Auto::None});
  for (const char* name : {"Simplex", "Receptor", "Compressor"})
    for (Auto chosen : {Auto::None, Auto::Levels, Auto::Operator}) {
      SettingsObject document = ChangedSettings(defaults);
      document["Orvelline"]["Active"] = name;
      cases.push_back({name, document, chosen});
    }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + (c.chosen == Auto::Levels     ? " with Auto levels"
                                        : c.chosen == Auto::Operator ? " with Auto for the operator"
                                                                     : ""));
    Store(c.document);
    // Both variables are set for the whole case, and empty when not chosen, so the dialog and the
    // run without dialog see the same environment.
    orv::test::ScopedEnv autoLevels("ORVELLINE_AUTO_LEVELS", c.chosen == Auto::Levels ? "1" : "");
    orv::test::ScopedEnv autoOperator("ORVELLINE_AUTO", c.chosen == Auto::Operator ? "1" : "");
    OpenPattern();
    // In the dialog, the levels' Auto is applied to the active panel and the overview rendered
    // again. The operator's Auto is reached by firing its button's callback.
    if (c.chosen == Auto::Levels) {
      context->Operators().ActivePanel().ApplyAutoLevels();
      orv::RenderOverview(*context);
    }
    if (c.chosen == Auto::Operator) context->Operators().ActivePanel().wholeAutoButton->do_callback();
    orv::RenderFinal(*context);
    ASSERT_EQ(*host->ResultWord(), 0);
    const std::vector<float> dialog = pixels();
    // The dialog's context is destroyed before the run without dialog, so that run has no window.
    // It writes into the same host output, which pixels() then reads.
    context.reset();
    orv::RenderWithoutDialog();
    ASSERT_EQ(*host->ResultWord(), 0);
    EXPECT_TRUE(pixels() == dialog);
  }
}

}  // namespace
