/*
 * Keeps the dialog's edits as whole settings states: Record pushes the current state onto the undo
 * stack and clears redo, while Undo and Redo move states between the stacks around current_. The
 * free functions tie this to OrvRunContext: states come from CollectSettings without the view
 * members. Restoring holds recording, so the handlers it sets off add no steps, and then
 * recomputes the previews once. While the opening state is shown, recording, undo and redo are
 * ignored.
 */
#include "dialog/EditHistory.h"

#include <FL/Fl.H>

#include <algorithm>
#include <cmath>
#include <utility>

#include "dialog/OrvRunContext.h"
#include "dialog/OverviewController.h"
#include "dialog/StoredSettings.h"

namespace orv {

bool SameEditState(const SettingsObject& a, const SettingsObject& b) {
  // Reals match within 1e-12 relative: 1.0 and 1.0 + 1e-13 are equal, 1.0 and 1.000001 are not.
  if (a.is_number_float() && b.is_number_float()) {
    const double x = a.get<double>(), y = b.get<double>();
    return x == y || std::abs(x - y) <= 1e-12 * std::max(std::abs(x), std::abs(y));
  }
  // An integer and a real have different types here, so they never match.
  if (a.type() != b.type() || a.size() != b.size()) return false;
  if (a.is_object()) {
    // Object members are compared pairwise in iteration order, keys and values alike.
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
      if (i.key() != j.key() || !SameEditState(*i, *j)) return false;
    return true;
  }
  if (a.is_array()) {
    for (std::size_t k = 0; k < a.size(); ++k)
      if (!SameEditState(a[k], b[k])) return false;
    return true;
  }
  return a == b;
}

void EditHistory::Start(SettingsObject state) {
  opening_ = state;
  current_ = std::move(state);
  undo_.clear();
  redo_.clear();
}

void EditHistory::Record(SettingsObject state) {
  // A state equal to the current one adds no step and keeps the redo stack.
  if (SameEditState(state, current_)) return;
  undo_.push_back(std::move(current_));
  current_ = std::move(state);
  redo_.clear();
}

const SettingsObject& EditHistory::Undo() {
  // With nothing to undo the current state is returned unchanged; Redo does the same.
  if (!undo_.empty()) {
    redo_.push_back(std::move(current_));
    current_ = std::move(undo_.back());
    undo_.pop_back();
  }
  return current_;
}

const SettingsObject& EditHistory::Redo() {
  if (!redo_.empty()) {
    undo_.push_back(std::move(current_));
    current_ = std::move(redo_.back());
    redo_.pop_back();
  }
  return current_;
}

SettingsObject EditState(const OrvRunContext& context) {
  SettingsObject state = CollectSettings(context);
  // Dialog position, size and scale are dropped, so view changes never count as edits.
  for (const char* view : {"dialog_x", "dialog_y", "dialog_w", "dialog_h", "scale"}) state.erase(view);
  return state;
}

namespace {

// Shows `state` and computes the previews once; the signals the restoring
// sets off record nothing.
void Restore(OrvRunContext& context, const SettingsObject& state) {
  context.recordingHeld = true;
  try {
    RestoreEditState(context, state);
  } catch (...) {
    // The hold is released on failure too, so later edits are still recorded.
    context.recordingHeld = false;
    throw;
  }
  context.recordingHeld = false;
  RecomputeAll(context);
}

}  // namespace

void StartEditing(OrvRunContext& context) { context.history.Start(EditState(context)); }

void RecordEdit(OrvRunContext& context) {
  // Nothing is recorded while restoring, while the opening state is shown, or before the context
  // is ready.
  if (context.recordingHeld || context.comparing || !context.Ready()) return;
  context.history.Record(EditState(context));
}

void UndoEdit(OrvRunContext& context) {
  if (context.comparing || !context.history.CanUndo()) return;
  Restore(context, context.history.Undo());
}

void RedoEdit(OrvRunContext& context) {
  if (context.comparing || !context.history.CanRedo()) return;
  Restore(context, context.history.Redo());
}

void ShowOpeningState(OrvRunContext& context, bool show) {
  // A repeated press with the same `show` does nothing, so a held key restores once.
  if (show == context.comparing || !context.Ready()) return;
  context.comparing = show;
  Restore(context, show ? context.history.Opening() : context.history.Current());
}

bool HandleEditKey(OrvRunContext& context, int event) {
  const int key = Fl::event_key();
  // Backslash works with any modifier: pressing shows the opening state, releasing ends it.
  if (key == '\\') {
    ShowOpeningState(context, event != FL_KEYUP);
    return true;
  }
  if (event == FL_KEYUP || !Fl::event_ctrl() || Fl::event_alt()) return false;
  // Redo is tested first, since Ctrl+Shift+Z also has the key 'z'.
  if (key == 'y' || (key == 'z' && Fl::event_shift())) {
    RedoEdit(context);
    return true;
  }
  if (key == 'z') {
    UndoEdit(context);
    return true;
  }
  return false;
}

}  // namespace orv
