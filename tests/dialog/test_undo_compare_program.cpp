// Undo, redo and the look back at the opening picture in the real program,
// driven with the mouse and keys as a user drives them: every kind of edit is
// one step, and the pictures undo and Compare show are the very ones shown before.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialog/PreviewWaits.h"

using namespace orv::test::dialog;

namespace {

// The Load button's light: on or off, whatever has the focus.
constexpr Box kLoadLight{10, 87, 4, 5};
constexpr int kDefaultsX = 45, kDefaultsY = 64, kLoadX = 45, kLoadY = 89, kCompareX = 45, kCompareY = 114;

class UndoProgram : public MainDialogProgram {
 protected:
  struct Shown {
    vigra::BRGBImage preview, load;
  };
  Shown Now() { return {screen.Grab(window, kPreview), screen.Grab(window, kLoadLight)}; }
  // Keys go to the window under the pointer; over the preview no tooltip covers it.
  void PointAtPreview() { Xdotool(At(window, 660, 320)); }
  void Key(const std::string& keys) {
    PointAtPreview();
    Xdotool("key " + keys);
  }
  void ExpectShowing(const Shown& expected) {
    EXPECT_TRUE(AwaitShowing(screen, window, kPreview, expected.preview)) << "the picture of that state";
    EXPECT_TRUE(AwaitShowing(screen, window, kLoadLight, expected.load)) << "the Load toggle of that state";
  }
  void Start(const std::string& out) {
    program = std::make_unique<Program>(
        std::vector<std::string>{OrvellinePath(), "--dialog", "--operator", "Simplex", kPhoto, out}, Environment());
    window = screen.FindDialog(60);
    ASSERT_NE(window, 0u) << "the main window never appeared";
    AwaitChanged(screen, window, kPreview, vigra::BRGBImage(kPreview.w, kPreview.h));
    PointAtPreview();
  }
  void Cancel() {
    Click(window, kCancelX, kCancelY);
    EXPECT_EQ(program->Finish().exitCode, 3);
  }

  std::unique_ptr<Program> program;
  Window window = 0;
};

TEST_F(UndoProgram, EveryEditIsOneStepAndUndoingAllGivesTheOpeningPictureExactly) {
  Start(folder / "undone.png");
  struct Edit {
    const char* what;
    std::function<void()> act;
    bool changesPicture;
  };
  const Edit edits[] = {
      {"Saturation slider dragged", [&] { Drag(window, 112, 517, 150, 517); }, true},
      {"curve point added", [&] { Click(window, 165, 330); }, true},
      {"Auto levels", [&] { Click(window, 257, 517); }, true},
      {"Receptor tab", [&] { Click(window, kTabX[1], kTabY); }, true},
      {"Receptor's Compression dragged", [&] { Drag(window, 143, 312, 200, 312); }, true},
      {"Auto for the operator", [&] { Click(window, 125, 244); }, true},
      {"Load off", [&] { Click(window, kLoadX, kLoadY); }, false},
      {"Defaults", [&] { Click(window, kDefaultsX, kDefaultsY); }, true},
  };
  std::vector<Shown> shown = {Now()};
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.what);
    const Shown before = shown.back();
    edit.act();
    PointAtPreview();
    Shown after;
    after.preview = edit.changesPicture ? AwaitChanged(screen, window, kPreview, before.preview) : before.preview;
    after.load =
        edit.changesPicture ? screen.Grab(window, kLoadLight) : AwaitChanged(screen, window, kLoadLight, before.load);
    EXPECT_FALSE(SamePixels(after.preview, before.preview) && SamePixels(after.load, before.load)) << "the edit shows";
    shown.push_back(after);
  }
  SaveShot(screen, window, "undo-all-edited.png");

  for (std::size_t i = shown.size() - 1; i-- > 0;) {
    SCOPED_TRACE(std::string("undo to before ") + edits[i].what);
    Key("ctrl+z");
    ExpectShowing(shown[i]);
    if (i == 3) SaveShot(screen, window, "undo-back-to-simplex.png");
  }
  SCOPED_TRACE("undone to the opening state");
  Key("ctrl+z");  // nothing before the opening state
  ExpectShowing(shown.front());
  SaveShot(screen, window, "undo-opening.png");

  for (std::size_t i = 1; i < shown.size(); ++i) {
    SCOPED_TRACE(std::string("redo ") + edits[i - 1].what);
    Key(i % 2 ? "ctrl+shift+z" : "ctrl+y");
    ExpectShowing(shown[i]);
  }
  // A new edit after an undo ends what could be redone.
  Key("ctrl+z");
  ExpectShowing(shown[shown.size() - 2]);
  Click(window, kTabX[0], kTabY);
  PointAtPreview();
  const Shown simplex{AwaitChanged(screen, window, kPreview, shown[shown.size() - 2].preview),
                      screen.Grab(window, kLoadLight)};
  Key("ctrl+y");
  ExpectShowing(simplex);
  Cancel();
}

// View changes are no edits: undo after a zoom takes back the edit before it
// and leaves the view.
TEST_F(UndoProgram, ZoomingIsNoStepToUndo) {
  Start(folder / "zoomed.png");
  const Shown opening = Now();
  Click(window, 165, 330);  // a curve point
  PointAtPreview();
  const vigra::BRGBImage edited = AwaitChanged(screen, window, kPreview, opening.preview);
  Click(window, kFitX, kFitY);
  PointAtPreview();
  const vigra::BRGBImage fitted = AwaitChanged(screen, window, kPreview, edited);
  const vigra::BRGBImage slider = screen.Grab(window, {310, 25, 25, 90});
  Key("ctrl+z");
  const vigra::BRGBImage undone = AwaitChanged(screen, window, kPreview, fitted);
  EXPECT_FALSE(SamePixels(undone, fitted)) << "the curve point was taken back";
  EXPECT_TRUE(SamePixels(screen.Grab(window, {310, 25, 25, 90}), slider)) << "the zoom stayed";
  Key("ctrl+z");  // the opening state: nothing more to take back
  Key("ctrl+shift+z");
  EXPECT_TRUE(AwaitShowing(screen, window, kPreview, fitted)) << "redo brings the curve point back at the fit view";
  Cancel();
}

// While backslash or Compare is held the preview is the opening picture; let
// go, the edited one; neither is an edit.
TEST_F(UndoProgram, HoldingBackslashOrCompareShowsTheOpeningPicture) {
  Start(folder / "compared.png");
  const Shown opening = Now();
  Click(window, 165, 330);
  PointAtPreview();
  const Shown edited{AwaitChanged(screen, window, kPreview, opening.preview), screen.Grab(window, kLoadLight)};
  ASSERT_FALSE(SamePixels(edited.preview, opening.preview));
  const struct {
    const char* what;
    std::string press, release;
  } holds[] = {
      {"backslash held", At(window, 660, 320) + " keydown backslash", "keyup backslash"},
      {"Compare held", At(window, kCompareX, kCompareY) + " mousedown 1", "mouseup 1"},
  };
  for (const auto& hold : holds) {
    SCOPED_TRACE(hold.what);
    Xdotool(hold.press);
    EXPECT_TRUE(AwaitShowing(screen, window, kPreview, opening.preview)) << "held: the opening picture";
    SaveShot(screen, window, std::string("compare-") + (hold.what[0] == 'b' ? "key" : "button") + ".png");
    Xdotool(hold.release);
    PointAtPreview();
    ExpectShowing(edited);
  }
  Key("ctrl+z");  // the curve point is still the one step to take back
  ExpectShowing(opening);
  Cancel();
}

}  // namespace
