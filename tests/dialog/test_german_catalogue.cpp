// LANGUAGE=de shows the windows in German from the catalogue the build made,
// also in a program that never chose a locale. Writes screenshots for people
// to look at into build/screenshots.
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "WindowScreenshot.h"
#include "compressor/compressorMappingUI.h"
#include "dialog/AboutWindow.h"
#include "dialog/OrvRunContext.h"
#include "dialog/ProgressWindow.h"
#include "installer/WinePrefix.h"
#include "installer/hostprobe.h"
#include "mapping/receptorMappingUI.h"
#include "platform/OwnedWindow.h"
#include "platform/i18n.h"

namespace {

// Walks the widget tree depth first and gathers every label and tooltip that is set. as_group()
// gives null for a widget that is not a group, which ends the recursion at leaves; the const_cast
// is needed only because that call is not const. A set keeps one copy of a repeated text, so the
// tests' count() of 1 checks presence, not how often a text appears.
void CollectTexts(const Fl_Widget* widget, std::set<std::string>& texts) {
  if (widget->label()) texts.insert(widget->label());
  if (widget->tooltip()) texts.insert(widget->tooltip());
  if (const Fl_Group* group = const_cast<Fl_Widget*>(widget)->as_group())
    for (int i = 0; i < group->children(); ++i) CollectTexts(group->child(i), texts);
}

// Starts at the widget itself, so the window's own title is gathered along with its children's
// texts.
std::set<std::string> Texts(const Fl_Widget& widget) {
  std::set<std::string> texts;
  CollectTexts(&widget, texts);
  return texts;
}

// Without a display it returns before showing anything, so the text checks still run headless. Ten
// short waits let the window appear before it is redrawn and flushed for the grab. The file goes
// to ORV_BINARY_DIR/screenshots, which is created when missing, and the window is hidden again
// afterwards.
void Screenshot(Fl_Window& window, const char* name) {
  if (!getenv("DISPLAY")) return;
  orv::ApplyToolkitLook();
  window.show();
  for (int i = 0; i < 10; ++i) Fl::wait(0.02);
  window.redraw();
  Fl::flush();
  const std::filesystem::path dir = std::filesystem::path(ORV_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(WriteWindowScreenshot(window, (dir / name).string().c_str()));
  window.hide();
}

class German : public testing::Test {
 protected:
  // Runs once before any test of the suite. LANGUAGE is set and the three variables that could
  // name a locale are removed before BindTextDomain runs, so whatever that call reads sees only
  // LANGUAGE.
  static void SetUpTestSuite() {
    // A user who set only LANGUAGE, in a program that left its locale at "C".
    setenv("LANGUAGE", "de", 1);
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(name);
    orv::BindTextDomain();
  }
};

TEST_F(German, TheAboutWindowSpeaksGerman) {
  AboutWindow about;
  const std::set<std::string> texts = Texts(about);
  // Each expected text must match a label or tooltip exactly, trailing spaces included.
  for (const char* text : {"Orvelline Tonemapping-Plug-In", "Kurzbeschreibung:", "- Komprimiert den Tonwertumfang",
                           "- Verstärkt globalen und lokalen Kontrast", "- Hellt dunkle Schatten auf",
                           "- Bewahrt Details und Farbinformationen", "Mehr dazu"})
    EXPECT_EQ(texts.count(text), 1u) << text;
  Screenshot(about, "about_window_de.png");
}

TEST_F(German, PanelsAndTheProgressWindowSpeakGerman) {
  // The panels lay out their widgets for a page at the window's left edge.
  Fl_Double_Window receptorWindow(416, 520, "Receptor");
  // Created between the window's constructor and end(), the panel becomes the window's child.
  // Ending the first window before the second is built keeps the compressor panel from landing
  // inside the receptor window.
  receptorMappingUI receptor(0, 25, 416, 470);
  receptorWindow.end();
  Fl_Double_Window compressorWindow(416, 520, "Compressor");
  compressorMappingUI compressor(0, 25, 416, 470);
  compressorWindow.end();
  std::set<std::string> texts = Texts(receptorWindow);
  // merge moves the compressor texts into one set, so either panel may hold an expected text.
  texts.merge(Texts(compressorWindow));
  for (const char* text : {"Nachbearbeitung", "Helligkeit", "Kompression ", "Sättigung ", "Glättung", "Standard",
                           "Kurvenpunkte:", "Linke Achse:", "Logarithmisch", "Regelt die Farbsättigung.",
                           "Setzt Schwarzpunkt, Weißpunkt und Tonkurve nach dem Histogramm."})
    EXPECT_EQ(texts.count(text), 1u) << text;
  Screenshot(receptorWindow, "receptor_panel_de.png");
  Screenshot(compressorWindow, "compressor_panel_de.png");

  // Built on its own rather than inside a window; SetShowAllowed(true) comes before any show so
  // the screenshot below can display it.
  orv::ProgressWindow progress(0, 0, 295, 50);
  progress.SetShowAllowed(true);
  progress.SetText(_("Filter: Orvelline"));
  texts = Texts(progress);
  EXPECT_EQ(texts.count("Abbrechen"), 1u);
  Screenshot(progress, "progress_window_de.png");
}

TEST_F(German, TheInstallerSpeaksGerman) {
  // The prefix points at a path that does not exist, so the probe is built without a real
  // installation behind it.
  const orv::WinePrefix prefix("/nonexistent");
  Fl_Double_Window window(497, 382, "Orvelline Plug-In 3.0.1");
  hostprobe probe(0, 0, 497, 382, prefix);
  window.end();
  // The version area is sized before ShowVersions fills it. The list holds three entries, the last
  // with no path.
  probe.VersionArea()->size(445, 160);
  probe.ShowVersions({std::string("C:\\Programme\\Adobe\\Adobe Photoshop CS2\\"),
                      std::string("C:\\Programme\\Adobe\\Adobe Photoshop CS3\\"), std::nullopt});
  const std::set<std::string> texts = Texts(window);
  for (const char* text : {"Photoshop-Versionen auswählen", "Filter", "Suchen", "Weiter >"})
    EXPECT_EQ(texts.count(text), 1u) << text;
  Screenshot(window, "hostprobe_de.png");
}

// The look back at the opening picture: its button and the tooltip that names the key.
TEST_F(German, TheCompareButtonSpeaksGerman) {
  // A context that is constructed but never set up already carries the compare button's translated
  // label and tooltip; the doubled backslash in the literal is a single backslash character.
  OrvRunContext context;
  EXPECT_STREQ(context.compareButton->label(), "Vergleich");
  ASSERT_NE(context.compareButton->tooltip(), nullptr);
  EXPECT_STREQ(context.compareButton->tooltip(),
               "Gedrückt halten, um die Vorschau so zu sehen, wie sie beim Öffnen des Dialogs war (oder die Taste \\ "
               "halten).");
}

}  // namespace
