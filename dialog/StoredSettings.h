#pragma once
// The settings that outlive a run: read into the run context at every set-up,
// written back only when the user confirms the dialog.
#include <string>

#include "platform/SettingsDocument.h"

class OrvRunContext;

namespace orv {

/// The defaults, then the document in the settings file (SettingsPath()) when
/// it exists, parses and its Load toggle is on. A file that is there but does
/// not parse is reported on stderr (UnreadableMessage). The caller holds the
/// context not ready and wires the handlers afterwards.
void LoadSettings(OrvRunContext& context);

/// Applies a settings document over the current state: "load" sets the Load
/// toggle, and only with the toggle on are geometry, scale, stage and
/// operator members taken. Values outside what the widgets can show are
/// brought into range; members of another type count as absent.
void ApplySettings(OrvRunContext& context, const SettingsObject& document);

/// Puts back a state as SettingsObject holds it, whatever the Load toggle:
/// the toggle itself, stage and operator members; the window and the view stay.
void RestoreEditState(OrvRunContext& context, const SettingsObject& state);

/// The document the context's state is saved as, members in their stored order.
SettingsObject CollectSettings(const OrvRunContext& context);

/// Writes CollectSettings() to the settings file; an unreadable file there is
/// first copied to UnreadableCopyPath(), and when that copy cannot be made
/// nothing is written. When either fails the old file is kept, the user is
/// told (on stderr, and in an alert when there is a display) and the result
/// is false; the run goes on either way.
bool SaveSettings(const OrvRunContext& context);

}  // namespace orv
