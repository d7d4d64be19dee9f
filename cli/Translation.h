#pragma once
// The program's messages in the user's language: the catalogue of the
// "orvelline" domain, which the plug-in shares, found beside the program.
#include <libintl.h>

#include "host/MessageText.h"

// dgettext rather than gettext: the plug-in, loaded into the program, binds the same domain.
#ifndef _
#define _(text) dgettext(::orv::kTextDomain, text)
#endif

namespace orvhost {

/// Takes the message language from the environment (numbers keep the C
/// conventions the options are parsed with) and binds the domain to
/// share/locale beside the program's folder: build/share/locale in the build
/// tree, PREFIX/share/locale when installed.
void UseUserLanguage();

}  // namespace orvhost
