// The operator pages at the dialog's smallest size: with their sections folded,
// every control lies inside the page's parameter area, which has nothing to
// scroll, and the section arrows toggle where they are drawn.
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Scroll.H>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>

#include "FltkEvents.h"
#include "dialog/OrvellineUI.h"

namespace {

// Each shown widget below `group` a user can operate (buttons, fields, sliders).
void ForEachControl(Fl_Group* group, const std::function<void(Fl_Widget*)>& visit) {
  for (int i = 0; i < group->children(); ++i) {
    Fl_Widget* child = group->child(i);
    if (!child->visible()) continue;
    if (Fl_Group* inner = child->as_group(); inner && !dynamic_cast<Orv_Input_Slider*>(child))
      ForEachControl(inner, visit);
    else if (child->type() < FL_WINDOW && (child->callback() != Fl_Widget::default_callback || child->as_group()))
      visit(child);
  }
}

// Counts its draws: packs place their children when drawn.
struct DrawnWindow : Fl_Double_Window {
  using Fl_Double_Window::Fl_Double_Window;
  void draw() override {
    Fl_Double_Window::draw();
    ++draws;
  }
  int draws = 0;
};

class OperatorTabs : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    window.end();
    window.show();
    tabs->Wire();
    // Until the server has mapped the window and it was drawn once, with a
    // generous deadline for a loaded machine.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (window.draws == 0 && std::chrono::steady_clock::now() < deadline) Fl::wait(0.05);
    ASSERT_GT(window.draws, 0) << "the window was never drawn";
  }
  DrawnWindow window{1000, 665};
  OrvellineUI* tabs = new OrvellineUI(5, 200, 330, 460);
};

TEST_F(OperatorTabs, EveryControlShowsWithoutScrolling) {
  for (int index : {OrvellineUI::kSimplex, OrvellineUI::kReceptor, OrvellineUI::kCompressor}) {
    SCOPED_TRACE(index);
    tabs->SelectOperator(index);
    window.redraw();
    Fl::flush();
    OrvMappingBase& panel = tabs->ActivePanel();
    Fl_Scroll* area = index == OrvellineUI::kSimplex    ? tabs->Simplex().parameterArea
                      : index == OrvellineUI::kReceptor ? tabs->Receptor().parameterArea
                                                        : tabs->Compressor().parameterArea;
    EXPECT_FALSE(area->scrollbar.visible()) << "nothing to scroll";
    int controls = 0;
    ForEachControl(area, [&](Fl_Widget* control) {
      ++controls;
      EXPECT_GE(control->y(), area->y()) << (control->label() ? control->label() : "");
      EXPECT_LE(control->y() + control->h(), area->y() + area->h()) << (control->label() ? control->label() : "");
    });
    EXPECT_GT(controls, 0);
    EXPECT_LE(panel.autoLevelsButton->y() + panel.autoLevelsButton->h(), window.h());
  }
}

TEST_F(OperatorTabs, SectionArrowsToggleWhereTheyAreDrawn) {
  tabs->SelectOperator(OrvellineUI::kCompressor);
  Fl::flush();
  compressorMappingUI& compressor = tabs->Compressor();
  for (OrvCollapseButton* arrow : {compressor.contrastCollapse, compressor.smoothingCollapse}) {
    EXPECT_EQ(arrow->align() & ~FL_ALIGN_INSIDE, FL_ALIGN_CENTER) << "the arrow is drawn on the button";
    const int before = arrow->value();
    ClickOn(arrow);
    EXPECT_NE(arrow->value(), before);
    ClickOn(arrow);
  }
}

}  // namespace
