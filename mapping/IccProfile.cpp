/*
 * Wraps a Little CMS profile handle in a move-only owner that closes it once, and answers two
 * questions about a profile: which text names it, and whether it is an RGB profile with all three
 * tone-curve tags.
 */
#include "mapping/IccProfile.h"

#include <utility>
#include <vector>

namespace orv {

IccProfile::IccProfile(const std::string& path) : fHandle(cmsOpenProfileFromFile(path.c_str(), "r")) {}

IccProfile::~IccProfile() {
  if (fHandle != nullptr) cmsCloseProfile(fHandle);
}

IccProfile::IccProfile(IccProfile&& other) noexcept : fHandle(std::exchange(other.fHandle, nullptr)) {}

IccProfile& IccProfile::operator=(IccProfile&& other) noexcept {
  if (this != &other) {
    // The handle already held is closed before taking the other's, so the move does not leak it;
    // the self-check keeps a self-move from closing the handle it would keep.
    if (fHandle != nullptr) cmsCloseProfile(fHandle);
    fHandle = std::exchange(other.fHandle, nullptr);
  }
  return *this;
}

namespace {

// The first call, with no buffer, asks only for the size; a result of 0 means the entry is absent
// and gives an empty string.
std::string InfoText(cmsHPROFILE profile, cmsInfoType info) {
  // Localised entries fall back to the profile's first one when en-US is missing.
  cmsUInt32Number size = cmsGetProfileInfoASCII(profile, info, "en", "US", nullptr, 0);
  if (size == 0) return {};
  // One extra zero-filled byte keeps the text terminated before it becomes a std::string.
  std::vector<char> text(size + 1, '\0');
  cmsGetProfileInfoASCII(profile, info, "en", "US", text.data(), size);
  return std::string(text.data());
}

}  // namespace

std::string ProductDescription(cmsHPROFILE profile) {
  if (profile == nullptr) return {};
  std::string description = InfoText(profile, cmsInfoDescription);
  if (description.compare(0, 7, "Copyrig") != 0 && !description.empty()) return description;
  std::string model = InfoText(profile, cmsInfoModel);
  if (!model.empty()) return model;
  std::string maker = InfoText(profile, cmsInfoManufacturer);
  return maker.empty() ? description : maker;
}

bool IsMatrixShaperRgb(cmsHPROFILE profile) {
  return profile != nullptr && cmsGetColorSpace(profile) == cmsSigRgbData && cmsIsTag(profile, cmsSigRedTRCTag) &&
         cmsIsTag(profile, cmsSigGreenTRCTag) && cmsIsTag(profile, cmsSigBlueTRCTag);
}

}  // namespace orv
