#pragma once
// The installer's run: find the Photoshop versions in the Wine prefix's
// registry, let the user confirm their "Filters" folders, copy the plug-in file
// into the ticked ones and say which copies failed.
#include <functional>
#include <string>
#include <vector>

#include "installer/hostprobe.h"

namespace orv {

class WinePrefix;

inline constexpr const char* kProductKey = "Software\\Brannholt\\Orvelline Plug-In 3.0.1";
inline constexpr const char* kPluginFile = "Orvelline.8bf";

struct CopyFailure {
  std::string folder;  // as the user sees it
  std::string reason;
};

/// Copies `targetDir` + "Orvelline.8bf" into every folder (Windows paths of the
/// prefix or Linux paths), replacing existing files.
std::vector<CopyFailure> CopyPlugin(const WinePrefix& prefix, const std::string& targetDir,
                                    const std::vector<std::string>& folders);

struct InstallerHooks {
  /// Tells the user something went wrong (default: the toolkit's alert).
  std::function<void(const std::string& message)> alert;
  /// Called once the window is shown, before the event loop.
  std::function<void(hostprobe& probe)> shown;
  /// Replaces the toolkit's folder chooser.
  FolderChooser chooseFolder;
};

/// The whole installer; returns its exit status: 0 done (also when nothing was
/// ticked or the product is not registered), 1 when a copy, the folder chooser
/// or the registry failed. Failures also go to stderr, one line each.
int RunInstaller(const WinePrefix& prefix, const InstallerHooks& hooks = {});

}  // namespace orv
