// The about window as a user meets it: a click anywhere closes it, and
// "Learn More" opens the documentation page once before closing it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FltkEvents.h"
#include "WindowScreenshot.h"
#include "dialog/AboutWindow.h"

namespace {

struct Session {
  std::function<void(AboutWindow&)> act;
  std::vector<std::string> opened;
  bool timedOut = false;
};

void Act(void* data) {
  auto* s = static_cast<Session*>(data);
  auto* window = dynamic_cast<AboutWindow*>(Fl::modal());
  if (!window) {  // not shown yet
    Fl::repeat_timeout(0.05, Act, data);
    return;
  }
  s->act(*window);
  // Timeouts run before the toolkit waits for the window system; waking it
  // ends that wait as the real click's own event would.
  Fl::awake();
}

void GiveUp(void* data) {
  if (Fl_Window* window = Fl::modal()) {
    static_cast<Session*>(data)->timedOut = true;
    window->hide();
  }
}

// Runs the window; `act` gets it once it is shown. A window still open after
// five seconds is hidden, which also ends the loop.
Session RunAbout(std::function<void(AboutWindow&)> act) {
  Session session;
  session.act = std::move(act);
  Fl::add_timeout(0.1, Act, &session);
  Fl::add_timeout(5.0, GiveUp, &session);
  orv::RunAboutWindow(nullptr, [&](const std::string& uri) { session.opened.push_back(uri); });
  Fl::remove_timeout(Act, &session);
  Fl::remove_timeout(GiveUp, &session);
  return session;
}

class About : public testing::Test {
 protected:
  void SetUp() override {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    static const bool wakeable = (Fl::lock(), true);  // lets Fl::awake() end a wait
    (void)wakeable;
  }
};

TEST_F(About, AClickAnywhereClosesIt) {
  struct Place {
    const char* what;
    int x, y;
  };
  const Place places[] = {{"title", 165, 22},
                          {"version", 165, 45},
                          {"brief description", 20, 90},
                          {"description", 120, 130},
                          {"empty corner", 320, 195}};
  for (const Place& place : places) {
    const Session session = RunAbout([&](AboutWindow& window) { ClickAt(&window, place.x, place.y); });
    EXPECT_FALSE(session.timedOut) << place.what;
    EXPECT_TRUE(session.opened.empty()) << place.what;
  }
}

TEST_F(About, LearnMoreOpensThePageOncePerClick) {
  std::string shot;
  const Session session = RunAbout([&](AboutWindow& window) {
    EXPECT_EQ(Fl::focus(), window.LearnMore());
    const std::filesystem::path dir = std::filesystem::path(ORV_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(dir);
    shot = (dir / "about_window.png").string();
    Fl::flush();
    WriteWindowScreenshot(window, shot.c_str());
    ClickOn(window.LearnMore());
  });
  EXPECT_FALSE(session.timedOut);
  ASSERT_EQ(session.opened.size(), 1u);
  EXPECT_EQ(session.opened[0], orv::DocumentationUri());
  const std::string prefix = "file://";
  ASSERT_EQ(session.opened[0].compare(0, prefix.size(), prefix), 0);
  EXPECT_TRUE(std::filesystem::exists(session.opened[0].substr(prefix.size()))) << "the page is there";
}

TEST_F(About, ClosingThroughTheFrameEndsItLikeAClick) {
  const Session session = RunAbout([](AboutWindow& window) { RequestClose(&window); });
  EXPECT_FALSE(session.timedOut);
  EXPECT_TRUE(session.opened.empty());
}

}  // namespace
