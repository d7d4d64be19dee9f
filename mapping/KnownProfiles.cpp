/*
 * Builds, once per process, the set of known profile paths from the display profile and the colour
 * folders. It derives the chooser's entries from that set, each an RGB matrix/TRC profile under a
 * distinct, non-empty name.
 */
#include "mapping/KnownProfiles.h"

#include <memory>

#include "mapping/IccProfile.h"
#include "platform/ColourFolders.h"
#include "platform/DisplayProfile.h"

namespace orv {

namespace {

std::unique_ptr<std::set<std::string>>& KnownSet() {
  static std::unique_ptr<std::set<std::string>> known;
  return known;
}

}  // namespace

const std::set<std::string>& KnownProfileFiles() {
  std::unique_ptr<std::set<std::string>>& known = KnownSet();
  // A null pointer means the set is not built yet; ResetKnownProfileFiles() nulls it so the next
  // call rebuilds.
  if (!known) {
    auto files = std::make_unique<std::set<std::string>>();
    const std::string display = DisplayProfilePath();
    // An empty display path means no display profile and is left out of the set.
    if (!display.empty()) files->insert(display);
    for (std::string& path : FindProfileFiles(ColourFolders())) files->insert(std::move(path));
    known = std::move(files);
  }
  return *known;
}

bool IsKnownProfileFile(const std::string& path) { return KnownProfileFiles().count(path) != 0; }

std::vector<ProfileChoice> ChoosableProfiles() {
  std::vector<ProfileChoice> choices;
  std::set<std::string> seen;
  for (const std::string& path : KnownProfileFiles()) {
    // Every call reopens each known file; one that fails to open holds a null handle, which
    // IsMatrixShaperRgb rejects.
    IccProfile profile(path);
    if (!IsMatrixShaperRgb(profile.get())) continue;
    std::string description = ProductDescription(profile.get());
    // A nameless profile could not be told apart from its neighbours in the menu.
    if (description.empty() || !seen.insert(description).second) continue;
    choices.push_back({std::move(description), path});
  }
  return choices;
}

std::optional<std::string> ProfileDescriptionOf(const std::string& path) {
  IccProfile profile(path);
  if (!profile) return std::nullopt;
  return ProductDescription(profile.get());
}

namespace detail {
void ResetKnownProfileFiles() { KnownSet().reset(); }
}  // namespace detail

}  // namespace orv
