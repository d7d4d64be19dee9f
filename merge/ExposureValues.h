#pragma once
// How much light each frame of a bracket took, relative to the others: from
// what the camera wrote (EXIF) or from stops given by hand.
#include <optional>
#include <string>
#include <vector>

#include "merge/BracketFrame.h"

namespace orvmerge {

/// Relative exposures (linear factors) from every frame's tags; nothing when
/// some frame does not tell (`why` says which and what it lacks).
std::optional<std::vector<double>> ExposuresFromTags(const std::vector<ExposureTags>& tags,
                                                     const std::vector<std::string>& names, std::string& why);

/// "0,2,4" or "-2,0,+2": one number of stops a frame; nothing on an error (`error` says it).
std::optional<std::vector<double>> ParseStops(const std::string& text, std::string& error);

}  // namespace orvmerge
