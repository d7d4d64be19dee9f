#pragma once
// A number field and a horizontal slider that always show the same value. The
// owner hears of a change once it is complete, whichever way the user made it:
// a slider drag released, an arrow or Page key released, a wheel turn come to
// rest, a typed value confirmed with Enter or by leaving the field. Typing and
// dragging in between only keep the two halves alike.
#include <FL/Fl_Group.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Value_Input.H>
#include <sigc++/sigc++.h>

class Orv_Input_Slider : public Fl_Group, public sigc::trackable {
 public:
  static constexpr int kInputWidth = 35;
  /// How long the wheel must rest before its turn counts as one change.
  static constexpr double kWheelRest = 0.25;
  /// Page Up and Page Down move this many steps.
  static constexpr int kPageSteps = 10;

  Orv_Input_Slider(int x, int y, int w, int h, const char* label = nullptr);
  ~Orv_Input_Slider() override;

  void resize(int x, int y, int w, int h) override;
  int handle(int event) override;

  /// Both parts take the range, the step and (when given) the tooltip.
  void Configure(double low, double high, double step, const char* tooltip = nullptr);

  /// Sets both parts without notifying anyone.
  void value(double v);
  double value() const { return fInput->value(); }

  /// Ends the change in progress: the shown value, kept inside the range, is
  /// emitted when it differs from the last one emitted or set.
  void Commit();

  Fl_Value_Input* fInput;
  Fl_Slider* fSlider;

  /// The completed user change; changed() is true only while it is emitted.
  sigc::signal<void, double> valueChanged;

 private:
  class Slider;
  static void InputChanged(Fl_Widget*, void* self);
  static void SliderChanged(Fl_Widget*, void* self);
  static void WheelRested(void* self);
  void Notify(double v);

  /// The value the owner knows: last emitted or set.
  double fCommitted = 0.0;
};
