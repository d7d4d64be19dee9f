// Settings that outlive a run: what a stored document does to the next run,
// what OK writes, and that a failed write loses nothing.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <sstream>

#include "DialogSession.h"
#include "dialog/StoredSettings.h"
#include "host/LinkedPlugin.h"

namespace {

namespace fs = std::filesystem;
using orv::SettingsObject;

std::string Text(const SettingsObject& document) {
  std::ostringstream out;
  orv::WriteFormatted(out, document);
  return out.str();
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class StoredSettings : public orv::test::DialogSession {
 protected:
  std::string Path() const { return orv::SettingsPath(); }
  void Store(const std::string& text) { std::ofstream(Path(), std::ios::binary) << text; }
  void Store(const SettingsObject& document) { Store(Text(document)); }
  void OpenPattern() { Open(PatternDocument(120, 80, 32)); }
};

TEST_F(StoredSettings, WhatAStoredDocumentDoesToTheNextRun) {
  OpenPattern();
  const SettingsObject defaults = orv::CollectSettings(*context);
  Close();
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
         d["load"] = 0;
         d["scale"] = 4.0;
         d["Orvelline"]["Active"] = "Receptor";
         receptorBrightness(d, 8.0);
       }),
       {1000, 665, 0, 1.0, OrvellineUI::kCompressor}},
      {"Active names a tab exactly", with([](SettingsObject& d) { d["Orvelline"]["Active"] = "Receptor"; }),
       {1200, 800, 1, 1.0, OrvellineUI::kReceptor}},
      {"any other Active leaves the Compressor",
       with([](SettingsObject& d) { d["Orvelline"]["Active"] = "receptor"; }),
       {1200, 800, 1, 1.0, OrvellineUI::kCompressor}},
      {"a real scale below 1", with([](SettingsObject& d) { d["scale"] = 0.25; }),
       {1200, 800, 1, 0.25, OrvellineUI::kCompressor}},
      {"no Orvelline: operator defaults, the rest applied",
       with([&](SettingsObject& d) {
         d.erase("Orvelline");
         d["scale"] = 3.0;
         d["360 Pano"] = 1;
       }),
       {1200, 800, 1, 3.0, OrvellineUI::kCompressor, 5.0, 1}},
      {"parameters of the operators", with([&](SettingsObject& d) { receptorBrightness(d, 7.5); }),
       {1200, 800, 1, 1.0, OrvellineUI::kCompressor, 7.5}},
      // Members of another type count as absent.
      {"wrong types",
       with([](SettingsObject& d) {
         d["scale"] = 2;
         d["dialog_w"] = "1300";
         d["dialog_h"] = 900.0;
         d["load"] = 0.0;
         d["Orvelline"]["Active"] = 1;
       }),
       {1000, 665, 1, 1.0, OrvellineUI::kCompressor}},
      {"a missing coordinate keeps its default", with([](SettingsObject& d) { d.erase("dialog_w"); }),
       {1000, 800, 1, 1.0, OrvellineUI::kCompressor}},
      // Out of range: brought into what the window and the canvas can show.
      {"huge scale and size", with([](SettingsObject& d) {
         d["scale"] = 1e308;
         d["dialog_w"] = int64_t(1) << 40;
         d["dialog_h"] = -5;
       }),
       {32767, 665, 1, 1024.0, OrvellineUI::kCompressor}},
      {"negative and tiny scales", with([](SettingsObject& d) { d["scale"] = -2.0; }),
       {1200, 800, 1, 1.0, OrvellineUI::kCompressor}},
      {"tiny scale", with([](SettingsObject& d) { d["scale"] = 1e-300; }),
       {1200, 800, 1, 1.0 / 64, OrvellineUI::kCompressor}},
      // Of repeated keys the first counts, as a reader that looks members up does.
      {"repeated keys", "{\"load\" : 1, \"dialog_w\" : 1100, \"dialog_w\" : 1500, \"load\" : 0}",
       {1100, 665, 1, 1.0, OrvellineUI::kCompressor}},
      {"cut short", with([](SettingsObject&) {}).substr(0, 200), {1000, 665, 1, 1.0, OrvellineUI::kCompressor}},
      {"not an object", "[1, 2, 3]", {1000, 665, 1, 1.0, OrvellineUI::kCompressor}},
      {"NaN by hand", "{\"dialog_w\" : 1100, \"scale\" : NaN}", {1000, 665, 1, 1.0, OrvellineUI::kCompressor}},
      {"deeply nested", "{\"dialog_w\" : 1100, \"Orvelline\" : " + std::string(100000, '[') +
                            std::string(100000, ']') + "}",
       {1100, 665, 1, 1.0, OrvellineUI::kCompressor}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Store(c.text);
    OpenPattern();
    EXPECT_EQ(context->window->w(), c.expect.w);
    EXPECT_EQ(context->window->h(), c.expect.h);
    EXPECT_EQ(context->loadToggle->value(), c.expect.load);
    EXPECT_DOUBLE_EQ(context->scaleSlider->value(), c.expect.scale);
    EXPECT_EQ(context->scaleDisplay->value(), orv::ScalePercent(c.expect.scale));
    EXPECT_EQ(context->Operators().ActiveIndex(), c.expect.active);
    EXPECT_DOUBLE_EQ(context->Operators().Receptor().brightnessControl->value(), c.expect.brightness);
    EXPECT_EQ(context->Stage().Panorama(), c.expect.panorama);
    EXPECT_TRUE(context->Ready());
  }
}

TEST_F(StoredSettings, OkWithLoadOffWritesLoad0AndTheNextRunStartsWithDefaults) {
  OpenPattern();
  context->Operators().Receptor().brightnessControl->value(8.0);
  context->Operators().SelectOperator(OrvellineUI::kReceptor);
  context->loadToggle->value(0);
  ASSERT_TRUE(orv::SaveSettings(*context));
  const std::string written = FileText(Path());
  EXPECT_NE(written.find("\"load\" : 0,\n"), std::string::npos);
  EXPECT_NE(written.find("\"scale\" : 1.000000000000000,\n"), std::string::npos) << "a whole scale is still a real";
  EXPECT_NE(written.find("\"Brightness\" : 8.000000000000000\n"), std::string::npos);

  OpenPattern();
  EXPECT_EQ(context->loadToggle->value(), 0);
  EXPECT_EQ(context->Operators().ActiveIndex(), OrvellineUI::kCompressor);
  EXPECT_DOUBLE_EQ(context->Operators().Receptor().brightnessControl->value(), 5.0);
  EXPECT_EQ(FileText(Path()), written) << "set-up only reads";
}

}  // namespace
