// Translation of user-visible texts through the plug-in's own gettext domain.
#pragma once

#include <libintl.h>

#include "host/MessageText.h"

namespace orv {

/// Binds kTextDomain to the catalogues under DataFolder() (UTF-8) and, when the
/// program left its message locale at "C", takes the message language from the
/// environment. Once per process, on any thread.
void BindTextDomain();

}  // namespace orv

// dgettext rather than gettext: the host program owns the default domain.
#ifndef _
#define _(text) dgettext(::orv::kTextDomain, text)
#endif
// Marks a text for the catalogue where it is defined; _() translates it where shown.
#ifndef N_
#define N_(text) text
#endif
