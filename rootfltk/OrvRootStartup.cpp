#include "OrvRootStartup.h"

#include "TApplication.h"
#include "TCanvas.h"
#include "TEnv.h"
#include "TGFltk.h"
#include "platform/DataFolder.h"

#include <string>

OrvRootStartup::OrvRootStartup() {
   // An installed tree keeps the font links in its data folder, wherever it was moved; the
   // drawing back end loads its first font as it starts.
   const std::string fonts =
       std::string(gEnv->GetValue("Root.TTFontPath", "")) + ":" + orv::DataFolder() + "/orvelline/fonts";
   gEnv->SetValue("Root.TTFontPath", fonts.c_str());
   if (!gApplication) {
      new TApplication("RootApp", nullptr, nullptr, nullptr, 0); // becomes gApplication
      TVirtualX::Instance() = new TGFltk("Fltk", "ROOT interface to Fltk");
      gPtr2VirtualX = nullptr;
   }
   fCanvas = new TCanvas("myCanvas", 10, 10, 0);
}

OrvRootStartup::~OrvRootStartup() {
   delete fCanvas;
   fCanvas = nullptr;
   if (gVirtualX != gGXBatch)
      delete gVirtualX;
   delete gApplication;
}

OrvRootStartup &OrvRootStartup::Instance() {
   static OrvRootStartup startup;
   return startup;
}

namespace {
// Starts ROOT when the library is loaded.
[[maybe_unused]] const OrvRootStartup &gStartedAtLoad = OrvRootStartup::Instance();
} // namespace
