// The slider-with-field and the collapse button, driven by real toolkit events.
#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "widgets/OrvCollapseButton.h"
#include "widgets/Orv_Input_Slider.h"

namespace {

// Sends one event at window coordinates (x, y) through the toolkit's dispatch.
void Send(Fl_Window& window, int event, int x, int y, int key = 0) {
  // Fl::event_x and the other event accessors read these globals, so setting them is what the
  // window system's delivery would do; the root coordinates add the window's position.
  Fl::e_x = x;
  Fl::e_y = y;
  Fl::e_x_root = window.x() + x;
  Fl::e_y_root = window.y() + y;
  Fl::e_keysym = key;
  // Button 1 counts as held for every event but the release, as during a real press and drag.
  Fl::e_state = event == FL_RELEASE ? 0 : FL_BUTTON1;
  // Cleared so successive presses are not taken as one double click.
  Fl::e_is_click = 0;
  Fl::handle(event, &window);
}

class Widgets : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without DISPLAY the test is skipped, not failed.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  }
};

TEST_F(Widgets, SliderKeepsItsInputWidthWhenResized) {
  Orv_Input_Slider slider(10, 10, 170, 20, "Compression ");
  // 170 pixels split into a 35-pixel field and a 135-pixel slider.
  EXPECT_EQ(slider.fInput->w(), 35);
  EXPECT_EQ(slider.fSlider->w(), 135);
  slider.resize(10, 10, 100, 20);
  EXPECT_EQ(slider.fInput->w(), 35);
  // Narrowed to 100, the field keeps 35 and the slider takes the rest: x 10 + 35 = 45, width 100 -
  // 35 = 65.
  EXPECT_EQ(slider.fSlider->x(), 45);
  EXPECT_EQ(slider.fSlider->w(), 65);
}

TEST_F(Widgets, DraggingEmitsOnceAtReleaseWithChangedSetOnlyThen) {
  Fl_Double_Window window(300, 60);
  Orv_Input_Slider slider(10, 20, 170, 20);
  window.end();
  // The slider and the field are given their ranges separately here.
  slider.fSlider->range(0, 10);
  slider.fInput->range(0, 10);
  slider.fSlider->step(0.1);
  window.show();
  Fl::flush();

  std::vector<double> emitted;
  std::vector<int> changedDuring;
  slider.valueChanged.connect([&](double v) {
    emitted.push_back(v);
    changedDuring.push_back(slider.changed() != 0);
  });
  // Two pixels inside each end of the slider's track.
  const int left = slider.fSlider->x() + 2, right = slider.fSlider->x() + slider.fSlider->w() - 2;
  Send(window, FL_PUSH, left, 30);
  // Dragged in 10-pixel steps to the middle of the track, so the released value lies near 5 of
  // 0..10.
  for (int x = left; x <= (left + right) / 2; x += 10) {
    Send(window, FL_DRAG, x, 30);
    EXPECT_DOUBLE_EQ(slider.fInput->value(), slider.fSlider->value()) << "the field follows every step";
  }
  EXPECT_TRUE(emitted.empty()) << "nothing during the drag";
  Send(window, FL_RELEASE, (left + right) / 2, 30);
  ASSERT_EQ(emitted.size(), 1u);
  EXPECT_GT(emitted[0], 3.0);
  EXPECT_LT(emitted[0], 7.0);
  EXPECT_EQ(emitted[0], slider.fInput->value());
  // changed() is set while valueChanged runs and cleared after it.
  EXPECT_EQ(changedDuring, std::vector<int>{1});
  EXPECT_FALSE(slider.changed());

  slider.value(2.5);  // programmatic: silent
  EXPECT_EQ(emitted.size(), 1u);
  EXPECT_EQ(slider.fSlider->value(), 2.5);
}

// A key pressed and released on whatever has the keyboard, as the window system delivers it.
void Key(Fl_Window& window, int key, const char* text = "") {
  // Static so Fl::e_text still points at valid text after this returns; snprintf keeps at most 7
  // characters.
  static char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%s", text);
  Fl::e_text = buffer;
  Fl::e_length = static_cast<int>(std::strlen(buffer));
  Fl::e_keysym = key;
  Fl::e_state = 0;
  // The press and its release both go to the window, which routes them to the widget with the
  // keyboard focus.
  Fl::handle(FL_KEYBOARD, &window);
  Fl::handle(FL_KEYUP, &window);
}

void Type(Fl_Window& window, const char* text) {
  for (const char* c = text; *c; ++c) {
    const char one[2] = {*c, 0};
    // The character's unsigned value serves as its keysym, and the character itself as the event
    // text.
    Key(window, static_cast<unsigned char>(*c), one);
  }
}

// Into the field with all its text selected, as Tab brings the user there.
void Focus(Orv_Input_Slider& slider) {
  slider.fInput->take_focus();
  // With everything selected, the first typed character replaces the field's old text.
  slider.fInput->input.position(0, slider.fInput->input.size());
}

void Wheel(Fl_Window& window, Fl_Widget& over, int dy) {
  // The pointer sits at the widget's centre so the wheel event goes to it; each dy of -1 is one
  // notch up, as the case names count them.
  Fl::e_x = over.x() + over.w() / 2;
  Fl::e_y = over.y() + over.h() / 2;
  Fl::e_dx = 0;
  Fl::e_dy = dy;
  Fl::handle(FL_MOUSEWHEEL, &window);
}

// Every way a user changes the value ends in exactly one valueChanged with
// the value both halves then show; steps on the way emit nothing.
TEST_F(Widgets, EveryCompletedEditEmitsOnceWithTheValueShown) {
  struct Case {
    const char* name;
    std::function<void(Fl_Window&, Orv_Input_Slider&)> edit;
    double expected;  // NAN: nothing emitted
    // Set when the event loop must run before the change is emitted.
    bool waits = false;
  };
  const Case cases[] = {
      {"typed, then Tab", [](Fl_Window& w, Orv_Input_Slider& s) { Focus(s), Type(w, "12"), Key(w, FL_Tab); }, 12.0},
      {"typed, then Enter", [](Fl_Window& w, Orv_Input_Slider& s) { Focus(s), Type(w, "7.5"), Key(w, FL_Enter); }, 7.5},
      {"typed, then a click elsewhere",
       [](Fl_Window& w, Orv_Input_Slider& s) { Focus(s), Type(w, "3"), Fl::focus(w.child(1)); }, 3.0},
      {"typed past the end, held to it",
       [](Fl_Window& w, Orv_Input_Slider& s) { Focus(s), Type(w, "50"), Key(w, FL_Tab); }, 20.0},
      {"typed, not yet left", [](Fl_Window& w, Orv_Input_Slider& s) { Focus(s), Type(w, "9"); }, NAN},
      {"emptied, then left: back to the value",
       [](Fl_Window& w, Orv_Input_Slider& s) { Focus(s), Key(w, FL_BackSpace), Key(w, FL_BackSpace), Key(w, FL_Tab); },
       NAN},
      {"arrow key on the slider", [](Fl_Window& w, Orv_Input_Slider& s) { s.fSlider->take_focus(), Key(w, FL_Right); },
       10.5},
      {"Page Up on the slider", [](Fl_Window& w, Orv_Input_Slider& s) { s.fSlider->take_focus(), Key(w, FL_Page_Up); },
       15.0},
      {"End on the slider", [](Fl_Window& w, Orv_Input_Slider& s) { s.fSlider->take_focus(), Key(w, FL_End); }, 20.0},
      {"two wheel notches up, then rest",
       [](Fl_Window& w, Orv_Input_Slider& s) { Wheel(w, *s.fSlider, -1), Wheel(w, *s.fSlider, -1); }, 11.0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fl_Double_Window window(300, 60);
    Orv_Input_Slider slider(10, 20, 170, 20);
    // The window's second child, where the "click elsewhere" case moves the keyboard focus away
    // from the field.
    new Fl_Button(200, 20, 60, 20, "other");
    window.end();
    // Range 0..20, step 0.5, starting at 10: one arrow step gives 10.5, two wheel notches give
    // 11.0, and a typed 50 is held to 20.
    slider.Configure(0, 20, 0.5);
    slider.value(10);
    window.show();
    Fl::flush();
    std::vector<double> emitted;
    slider.valueChanged.connect([&](double v) {
      EXPECT_TRUE(slider.changed());
      emitted.push_back(v);
    });
    c.edit(window, slider);
    // The wheel's change counts once the wheel rests.
    for (int i = 0; i < 10 && emitted.empty() && c.waits; ++i) Fl::wait(0.1);
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(emitted.empty());
    } else {
      EXPECT_EQ(emitted, std::vector<double>{c.expected});
      EXPECT_EQ(slider.fInput->value(), c.expected);
      EXPECT_EQ(slider.fSlider->value(), c.expected);
    }
    // Only the emptied case checks the text: leaving an empty field shows the old value again, as
    // "10.0".
    if (std::string(c.name).rfind("emptied", 0) == 0) {
      EXPECT_STREQ(slider.fInput->input.value(), "10.0");
    }
    // Every case ends with changed() cleared, whether or not it emitted.
    EXPECT_FALSE(slider.changed());
  }
}

TEST_F(Widgets, CollapseButtonTogglesItsArrow) {
  Fl_Double_Window window(100, 60);
  OrvCollapseButton button(10, 10, 20, 20);
  window.end();
  window.show();
  Fl::flush();
  EXPECT_EQ(button.x(), 10);
  EXPECT_EQ(button.value(), 0);
  // The label shown at value 0.
  EXPECT_STREQ(button.label(), "@2>");
  std::vector<int> values;
  button.toggled.connect([&](int v) { values.push_back(v); });
  for (int click = 0; click < 2; ++click) {
    // 20,20 is the middle of the button, which spans 10..30 in each direction.
    Send(window, FL_PUSH, 20, 20);
    Send(window, FL_RELEASE, 20, 20);
  }
  // Each completed click flips the value and emits it: 1, then back to 0.
  EXPECT_EQ(values, (std::vector<int>{1, 0}));
  EXPECT_STREQ(button.label(), "@2>");
  Send(window, FL_PUSH, 20, 20);
  Send(window, FL_RELEASE, 20, 20);
  EXPECT_EQ(button.value(), 1);
  // The third click leaves it at 1 with the other label.
  EXPECT_STREQ(button.label(), "@>");
}

}  // namespace
