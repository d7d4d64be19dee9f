#include "widgets/Orv_Input_Slider.h"

#include <FL/Fl.H>

#include <algorithm>
#include <cmath>

// The slider half: wheel, Page, Home and End keys move it too, and every way
// of moving it ends in a commit of the whole control.
class Orv_Input_Slider::Slider : public Fl_Slider {
 public:
  Slider(Orv_Input_Slider& owner, int x, int y, int w, int h) : Fl_Slider(x, y, w, h), owner_(owner) {}

  int handle(int event) override {
    switch (event) {
      case FL_MOUSEWHEEL: {
        if (!active_r()) return 0;
        // Up and right increase, as on the slider's own axis.
        const int notches = -Fl::event_dy() + Fl::event_dx();
        if (notches == 0) return 0;
        MoveBy(notches * Step());
        Fl::remove_timeout(WheelRested, &owner_);
        Fl::add_timeout(kWheelRest, WheelRested, &owner_);
        return 1;
      }
      case FL_KEYBOARD:
        switch (Fl::event_key()) {
          case FL_Page_Up:
            MoveBy(kPageSteps * Step());
            return 1;
          case FL_Page_Down:
            MoveBy(-kPageSteps * Step());
            return 1;
          case FL_Home:
            MoveTo(std::min(minimum(), maximum()));
            return 1;
          case FL_End:
            MoveTo(std::max(minimum(), maximum()));
            return 1;
        }
        return Fl_Slider::handle(event);
      case FL_KEYUP: {
        // Groups hand key releases to every child; only the one with the keyboard moved.
        if (Fl::focus() != this) return Fl_Slider::handle(event);
        Fl_Slider::handle(event);
        owner_.Commit();
        return 1;
      }
      case FL_RELEASE: {
        const int handled = Fl_Slider::handle(event);
        owner_.Commit();
        return handled;
      }
    }
    return Fl_Slider::handle(event);
  }

 private:
  double Step() const {
    return step() > 0.0 ? step() : (std::max(minimum(), maximum()) - std::min(minimum(), maximum())) / 100.0;
  }
  void MoveBy(double delta) { MoveTo(value() + delta); }
  void MoveTo(double v) {
    v = std::clamp(round(v), std::min(minimum(), maximum()), std::max(minimum(), maximum()));
    if (v == value()) return;
    value(v);
    do_callback();
  }

  Orv_Input_Slider& owner_;
};

Orv_Input_Slider::Orv_Input_Slider(int x, int y, int w, int h, const char* label)
    : Fl_Group(x, y, w, h, label),
      fInput(new Fl_Value_Input(x, y, kInputWidth, h)),
      fSlider(new Slider(*this, x + kInputWidth, y, w - kInputWidth, h)) {
  fInput->box(FL_DOWN_BOX);
  fInput->labelsize(10);
  fInput->textsize(10);
  // Enter is left to this group (Commit), so the field need not report it.
  fInput->when(FL_WHEN_CHANGED | FL_WHEN_RELEASE);
  fSlider->type(FL_HOR_SLIDER);
  fSlider->box(FL_DOWN_BOX);
  fSlider->when(FL_WHEN_CHANGED | FL_WHEN_RELEASE);
  end();
  fInput->callback(InputChanged, this);
  fSlider->callback(SliderChanged, this);
}

Orv_Input_Slider::~Orv_Input_Slider() { Fl::remove_timeout(WheelRested, this); }

void Orv_Input_Slider::resize(int x, int y, int w, int h) {
  Fl_Group::resize(x, y, w, h);
  fInput->resize(x, y, kInputWidth, h);
  fSlider->resize(x + kInputWidth, y, w - kInputWidth, h);
}

int Orv_Input_Slider::handle(int event) {
  // The field passes Enter on unhandled; it confirms what was typed.
  if (event == FL_KEYBOARD && (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter) &&
      Fl::focus() == &fInput->input) {
    Commit();
    return 1;
  }
  const int handled = Fl_Group::handle(event);
  // Sent to the part that loses the keyboard and to each of its parents:
  // leaving the field (Tab, a click elsewhere, OK) confirms it.
  if (event == FL_UNFOCUS) Commit();
  return handled;
}

void Orv_Input_Slider::Configure(double low, double high, double step, const char* tooltip) {
  for (Fl_Valuator* part : {static_cast<Fl_Valuator*>(fInput), static_cast<Fl_Valuator*>(fSlider)}) {
    part->range(low, high);
    part->step(step);
    if (tooltip) part->tooltip(tooltip);
  }
}

void Orv_Input_Slider::value(double v) {
  fInput->value(v);
  fSlider->value(v);
  fCommitted = v;
}

void Orv_Input_Slider::Commit() {
  Fl::remove_timeout(WheelRested, this);
  const double low = std::min(fSlider->minimum(), fSlider->maximum());
  const double high = std::max(fSlider->minimum(), fSlider->maximum());
  double v = fInput->value();
  // A typed value outside the range is held to it; an emptied field (or no
  // number at all) goes back to the value that counts.
  v = std::isnan(v) || fInput->input.size() == 0 ? fCommitted : std::clamp(v, low, high);
  fInput->value(v);
  // The field shows its text as typed until told otherwise, even for an unchanged value.
  char text[128];
  fInput->format(text);
  fInput->input.value(text);
  if (v != fSlider->value()) fSlider->value(v);
  if (v == fCommitted) return;
  fCommitted = v;
  Notify(v);
}

void Orv_Input_Slider::Notify(double v) {
  set_changed();
  valueChanged.emit(v);
  clear_changed();
}

void Orv_Input_Slider::InputChanged(Fl_Widget*, void* self) {
  auto* slider = static_cast<Orv_Input_Slider*>(self);
  slider->fSlider->value(slider->fInput->value());
  // A drag in the field itself ends with the mouse release.
  if (Fl::event() == FL_RELEASE) slider->Commit();
}

void Orv_Input_Slider::SliderChanged(Fl_Widget*, void* self) {
  auto* slider = static_cast<Orv_Input_Slider*>(self);
  slider->fInput->value(slider->fSlider->value());
}

void Orv_Input_Slider::WheelRested(void* self) { static_cast<Orv_Input_Slider*>(self)->Commit(); }
