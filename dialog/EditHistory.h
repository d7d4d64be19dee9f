#pragma once
// Undo and redo over the dialog's edits, and the look back at the picture as
// the dialog opened. A state is what the edits change, in its stored form
// (the Load toggle, profile and panorama switches, the operators): restoring
// it gives back the very picture it made. View changes are no edits.
#include <vector>

#include "platform/SettingsMembers.h"

class OrvRunContext;

namespace orv {

/// Equal states: the same members and values, reals within the rounding a
/// stored curve's normalisation to its view leaves (1e-12 relative).
bool SameEditState(const SettingsObject& a, const SettingsObject& b);

/// The states before each edit, and after each undone one.
class EditHistory {
 public:
  /// `state` is where the dialog starts; no undo before it.
  void Start(SettingsObject state);
  /// After an edit: `state` is the new state. A state equal to the current one is no step.
  void Record(SettingsObject state);
  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }
  /// The state to go back to, which becomes the current one; the current one can be redone.
  const SettingsObject& Undo();
  const SettingsObject& Redo();
  const SettingsObject& Current() const { return current_; }
  const SettingsObject& Opening() const { return opening_; }

 private:
  SettingsObject opening_;
  SettingsObject current_;
  std::vector<SettingsObject> undo_;
  std::vector<SettingsObject> redo_;
};

/// The context's state as EditHistory keeps it.
SettingsObject EditState(const OrvRunContext& context);

/// The dialog's starting point, once the previews were first computed.
void StartEditing(OrvRunContext& context);
/// After a handler ran an edit: one undo step, unless the state did not change.
void RecordEdit(OrvRunContext& context);
/// Runs `edit`, whose steps set off handlers of their own, as one undo step.
template <class Context, class Edit>
void RecordAsOneEdit(Context& context, Edit&& edit);
/// Ctrl+Z and Ctrl+Shift+Z / Ctrl+Y; nothing at either end of the history.
void UndoEdit(OrvRunContext& context);
void RedoEdit(OrvRunContext& context);
/// While `show`, the previews show the state the dialog opened with; ending
/// it brings back the state of before. Edits made meanwhile are not kept.
void ShowOpeningState(OrvRunContext& context, bool show);
/// The keys of the above, as the main window offers them (FL_KEYBOARD,
/// FL_SHORTCUT, FL_KEYUP): Ctrl+Z, Ctrl+Shift+Z, Ctrl+Y, and \ held. True when used.
bool HandleEditKey(OrvRunContext& context, int event);

template <class Context, class Edit>
void RecordAsOneEdit(Context& context, Edit&& edit) {
  const bool held = context.recordingHeld;
  context.recordingHeld = true;
  try {
    edit();
  } catch (...) {
    context.recordingHeld = held;
    throw;
  }
  context.recordingHeld = held;
  RecordEdit(context);
}

}  // namespace orv
