/*
 * Holds the source pyramid, the statistics, the profile and the panorama switches shared by the
 * operators. Layout, completion, region preparation and filling go to the orv pyramid functions,
 * each time with the current switches as options. Setters store the switch byte and emit a signal;
 * LoadStage and SaveStage move the same values through a JSON object.
 */
#include "mapping/OrvMappingStage.h"

#include <algorithm>
#include <cmath>
#include <vigra/error.hxx>

#include "mapping/KnownProfiles.h"
#include "platform/DisplayProfile.h"

namespace {

// 257 keeps 1 (on); 256 keeps 0 (off).
std::uint8_t LowByte(int value) { return static_cast<std::uint8_t>(value & 0xFF); }

// An integer member's low byte; nothing when absent or not an integer.
bool ReadFlag(const nlohmann::ordered_json& settings, const char* key, int& flag) {
  const auto it = settings.find(key);
  if (it == settings.end() || !it->is_number_integer()) return false;
  // Negative integers go through int64, so -1 yields 0xFF and reads as on.
  const std::uint64_t bits =
      it->is_number_unsigned() ? it->get<std::uint64_t>() : static_cast<std::uint64_t>(it->get<std::int64_t>());
  flag = static_cast<int>(bits & 0xFF);
  return true;
}

}  // namespace

OrvMappingStage::OrvMappingStage() = default;

void OrvMappingStage::BuildPyramid(int width, int height) {
  vigra_precondition(width >= 0 && height >= 0, "OrvMappingStage::BuildPyramid(): sizes must be >= 0.");
  orv::LayOutPyramid(levels_, {width, height}, Options());
}

void OrvMappingStage::CompletePyramid() { orv::CompletePyramid(levels_, Options()); }

void OrvMappingStage::PrepareRegion(std::vector<OrvLevelImage>& list, Size destination, Point origin,
                                    Size region) const {
  orv::PrepareRegion(list, levels_, Options(), destination, origin, region);
}

void OrvMappingStage::FillRegion(std::vector<OrvLevelImage>& list) const { orv::FillRegion(list, levels_); }

const std::string& OrvMappingStage::Profile() const {
  // Looked up on first use, and again whenever the stored path is empty.
  if (profile_.empty()) profile_ = orv::DisplayProfilePath();
  return profile_;
}

void OrvMappingStage::SetProfile(const std::string& path) {
  profile_ = path;
  profileChanged.emit(profile_);
}

void OrvMappingStage::SetPanorama(int flag) {
  panorama_ = LowByte(flag);
  // The pyramid is completed with the new option before listeners hear of the change.
  CompletePyramid();
  panoramaChanged.emit(Panorama());
}

void OrvMappingStage::SetZenith(int flag) {
  zenith_ = LowByte(flag);
  zenithChanged.emit(Zenith());
}

void OrvMappingStage::SetNadir(int flag) {
  nadir_ = LowByte(flag);
  nadirChanged.emit(Nadir());
}

void OrvMappingStage::ResetStage() {
  SetPanorama(0);
  SetZenith(0);
  SetNadir(0);
  SetProfile(orv::DisplayProfilePath());
}

void OrvMappingStage::LoadStage(const nlohmann::ordered_json& settings) {
  if (!settings.is_object()) return;
  const auto profile = settings.find("profile");
  if (profile != settings.end() && profile->is_string()) {
    const std::string path = profile->get<std::string>();
    // A profile file that has gone from the colour folders keeps the current one.
    if (orv::IsKnownProfileFile(path)) SetProfile(path);
  }
  int flag = 0;
  // A failed read leaves flag and the stage unchanged; a later key overwrites flag only on
  // success.
  if (ReadFlag(settings, "360 Pano", flag)) SetPanorama(flag);
  if (ReadFlag(settings, "Zenith", flag)) SetZenith(flag);
  if (ReadFlag(settings, "Nadir", flag)) SetNadir(flag);
}

void OrvMappingStage::SaveStage(nlohmann::ordered_json& settings) const {
  settings["profile"] = Profile();
  settings["360 Pano"] = int(panorama_);
  settings["Zenith"] = int(zenith_);
  settings["Nadir"] = int(nadir_);
}

OrvLevelImage& OrvMappingStage::FinestLevel() {
  vigra_precondition(!levels_.empty(), "OrvMappingStage::FinestLevel(): there is no pyramid.");
  // The levels run coarsest first, so the last one is the finest.
  return levels_.back();
}
