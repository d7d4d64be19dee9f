/*
 * Drives the whole installer run. It reads the wanted keys from the prefix's system.reg and fills
 * a hostprobe window with the known versions whose keys give a program folder. It then runs the
 * toolkit's event loop until the window hides and copies the plug-in file from the product's
 * TargetDir into each ticked folder. CopyPlugin turns every path into a Linux path through
 * WinePrefix and returns one CopyFailure per folder it could not fill. Messages for the user go
 * through the alert hook when set, else through the toolkit's alert, and each failure is also
 * written to stderr.
 */
#include "installer/Installer.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/fl_ask.H>

#include <array>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "installer/WinePrefix.h"
#include "installer/WineRegistry.h"
#include "platform/i18n.h"

namespace orv {

namespace {

constexpr const char* kTitle = "Orvelline Plug-In 3.0.1";

// Measures the length with a null buffer first, then writes into a string of exactly that size;
// the +1 lets snprintf put its terminator in the string's own trailing null slot. A negative size
// (an encoding error) yields an empty string.
std::string Format(const char* pattern, const std::string& value) {
  const int size = std::snprintf(nullptr, 0, pattern, value.c_str());
  std::string text(static_cast<size_t>(size > 0 ? size : 0), '\0');
  std::snprintf(text.data(), text.size() + 1, pattern, value.c_str());
  return text;
}

std::string PhotoshopKey(const PhotoshopVersion& version) {
  return std::string("Software\\Adobe\\Photoshop\\") + version.registryVersion;
}

// Folder values are meant to end with a separator, as names are appended to
// them directly; one without it would name a sibling folder instead.
std::optional<std::string> AsFolder(std::optional<std::string> value) {
  // Only non-empty values gain a separator, so an empty ApplicationPath stays empty; "C:\App"
  // becomes "C:\App\" while "C:\App\" is left as it is.
  if (value && !value->empty() && value->back() != '\\' && value->back() != '/') *value += '\\';
  return value;
}

void Alert(const InstallerHooks& hooks, const std::string& message) {
  if (hooks.alert) {
    hooks.alert(message);
    return;
  }
  fl_message_title(kTitle);
  fl_alert("%s", message.c_str());
}

}  // namespace

std::vector<CopyFailure> CopyPlugin(const WinePrefix& prefix, const std::string& targetDir,
                                    const std::vector<std::string>& folders) {
  namespace fs = std::filesystem;
  std::vector<CopyFailure> failures;
  const std::string sourceShown = targetDir + kPluginFile;
  const std::string source = prefix.ToLinux(sourceShown);
  std::error_code error;
  // Checked once before the loop: with no source, every folder gets the same reason without
  // touching the disk. An empty Linux path means TargetDir names a drive the prefix lacks.
  const bool sourceExists = !source.empty() && fs::is_regular_file(source, error);
  for (const std::string& folder : folders) {
    const std::string target = prefix.ToLinux(folder + "\\" + kPluginFile);
    std::string reason;
    if (!sourceExists)
      reason = Format(_("the plug-in file %s does not exist"), sourceShown);
    else if (target.empty())
      reason = Format(_("the Wine prefix has no drive %s"), folder.substr(0, 2));
    else if (fs::copy_file(source, target, fs::copy_options::overwrite_existing, error); error)
      reason = error.message();
    if (reason.empty()) continue;
    failures.push_back({folder, reason});
    std::cerr << "hostprobe: cannot copy " << kPluginFile << " into " << folder;
    // The Linux folder is printed beside the Windows one only when the drive resolved.
    if (!target.empty()) std::cerr << " (" << fs::path(target).parent_path().string() << ")";
    std::cerr << ": " << reason << "\n";
  }
  return failures;
}

int RunInstaller(const WinePrefix& prefix, const InstallerHooks& hooks) {
  namespace fs = std::filesystem;
  Fl::scheme("gtk+");
  Fl::visual(FL_DOUBLE | FL_INDEX);
  Fl::get_system_colors();

  // No system.reg: no Wine prefix, so no Photoshop either, which is no error.
  WineRegistry registry;
  bool registryFailed = false;
  std::error_code error;
  if (fs::exists(prefix.RegistryFile(), error)) {
    // Load keeps nothing but the keys it is given, so the product key and every version key are
    // requested here.
    std::vector<std::string> keys{kProductKey};
    for (const PhotoshopVersion& version : kPhotoshopVersions) keys.push_back(PhotoshopKey(version));
    try {
      registry = WineRegistry::Load(prefix.RegistryFile(), keys);
    } catch (const std::exception& e) {
      // Remembered so the window still opens, and the run exits with 1 when the product key is
      // then missing.
      registryFailed = true;
      std::cerr << "hostprobe: " << e.what() << "\n";
      Alert(hooks, Format(_("The registry of the Wine prefix cannot be read, so no Photoshop version can be "
                            "found:\n%s"),
                          e.what()));
    }
  }

  Fl_Double_Window window(497, 382, kTitle);
  hostprobe probe(0, 0, 497, 382, prefix);
  window.end();
  if (hooks.chooseFolder) probe.SetFolderChooser(hooks.chooseFolder);
  probe.VersionArea()->size(445, 160);
  window.show();

  std::array<std::optional<std::string>, hostprobe::kVersions> programFolders;
  for (int v = 0; v < hostprobe::kVersions; ++v)
    programFolders[v] = AsFolder(registry.ReadString(PhotoshopKey(kPhotoshopVersions[v]), "ApplicationPath"));
  probe.ShowVersions(programFolders);
  if (hooks.shown) hooks.shown(probe);

  // "Next >" hides the window; so does a close request through the frame.
  while (window.shown()) Fl::wait();
  // Gone from the screen before the copy, whatever else this process does next.
  Fl::flush();

  // A failed chooser has already hidden the window, so its error ends the run before anything is
  // copied, whatever is ticked.
  if (!probe.ChooserError().empty()) {
    std::cerr << "hostprobe: the folder chooser failed: " << probe.ChooserError() << "\n";
    return 1;
  }
  const std::vector<std::string> folders = probe.TickedFolders();
  if (!registry.HasKey(kProductKey)) {
    if (!folders.empty()) std::cerr << "hostprobe: " << kProductKey << " is not in the registry; nothing was copied\n";
    // Without the product key there is no TargetDir to copy from; the status is 1 only when the
    // registry could not be read.
    return registryFailed ? 1 : 0;
  }
  // A missing TargetDir becomes "", so the source is the bare file name, which ToLinux resolves
  // against the current folder.
  const std::string targetDir = AsFolder(registry.ReadString(kProductKey, "TargetDir")).value_or("");
  const std::vector<CopyFailure> failures = CopyPlugin(prefix, targetDir, folders);
  if (failures.empty()) return 0;

  // All failures go into one alert, one "folder: reason" line each.
  std::string message = Format(_("%s could not be copied into:"), kPluginFile);
  for (const CopyFailure& failure : failures) message += "\n" + failure.folder + ": " + failure.reason;
  Alert(hooks, message);
  return 1;
}

}  // namespace orv
