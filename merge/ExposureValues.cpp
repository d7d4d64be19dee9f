/*
 * Turns EXIF tags or typed stops into one exposure factor per frame. From tags, the factor is time
 * over f-number squared, scaled by ISO, and it falls back to exposure bias alone.
 */
#include "merge/ExposureValues.h"

#include <cmath>
#include <cstdlib>

namespace orvmerge {

std::optional<std::vector<double>> ExposuresFromTags(const std::vector<ExposureTags>& tags,
                                                     const std::vector<std::string>& names, std::string& why) {
  // A quantity counts when every frame states it; one stated by none is the same for all.
  const auto all = [&tags](double ExposureTags::*field) {
    for (const ExposureTags& t : tags)
      if (!(t.*field > 0)) return false;
    return true;
  };
  // A quantity stated by only some frames is dropped for every frame, so the factors stay
  // comparable.
  const bool time = all(&ExposureTags::time), aperture = all(&ExposureTags::fNumber), iso = all(&ExposureTags::iso);
  bool bias = true;
  for (const ExposureTags& t : tags) bias = bias && t.hasBias;
  if (!time && !bias) {
    for (size_t i = 0; i < tags.size(); ++i)
      if (!(tags[i].time > 0)) {
        why = names[i] + " has no exposure time in its EXIF";
        break;
      }
    return std::nullopt;
  }
  std::vector<double> exposures;
  for (const ExposureTags& t : tags) {
    double e = 1.0;
    if (time) {
      // For 1/100 s at f/4 and ISO 200, this gives 0.01 / 16 · 2 = 0.00125.
      e = t.time;
      if (aperture) e /= t.fNumber * t.fNumber;
      if (iso) e *= t.iso / 100.0;
    } else {
      // Bias alone: the camera shifted its metering by that much.
      e = std::exp2(t.bias);
    }
    exposures.push_back(e);
  }
  return exposures;
}

std::optional<std::vector<double>> ParseStops(const std::string& text, std::string& error) {
  std::vector<double> stops;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(',', start);
    const std::string item = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    char* rest = nullptr;
    const double value = std::strtod(item.c_str(), &rest);
    // Rejects empty items, such as a doubled or trailing comma, and text strtod leaves behind. It
    // also rejects infinities, NaN and more than 30 stops either way; "+2" parses as 2.
    if (item.empty() || *rest || !std::isfinite(value) || std::fabs(value) > 30) {
      error = "--ev takes stops separated by commas, such as 0,2,4 or -2,0,2; '" + item + "' is none";
      return std::nullopt;
    }
    stops.push_back(value);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return stops;
}

}  // namespace orvmerge
