/*
 * Picks which positions in an OpenEXR-style channel list hold a picture's colour, alpha and
 * chroma. ChooseInLayer scans every name whose part before the last dot equals the layer, and
 * sorts each one by its lower-cased suffix. ChooseDefaultLayer and LayersWithColour call it once
 * per layer: the first prefers the unnamed layer, and the second collects every layer that yields
 * a choice.
 */
#include "files/ChannelChoice.h"

#include <algorithm>
#include <cctype>

namespace orvhost {

namespace {

// The text after the last dot, lower-cased; a name without a dot is its own suffix, so "diffuse.R"
// and "R" both give "r".
std::string LowerSuffix(const std::string& channel) {
  const auto dot = channel.rfind('.');
  std::string suffix = dot == std::string::npos ? channel : channel.substr(dot + 1);
  std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](unsigned char c) { return std::tolower(c); });
  return suffix;
}

}  // namespace

int ChannelChoice::Lowest() const {
  // Red, green and blue are always counted; alpha and chroma only when present, so their -1 never
  // wins.
  int lowest = std::min({red, green, blue});
  for (int c : {alpha, ry, by})
    if (c >= 0) lowest = std::min(lowest, c);
  return lowest;
}

// Absent channels are -1, which never exceeds a present position.
int ChannelChoice::Highest() const { return std::max({red, green, blue, alpha, ry, by}); }

std::string LayerOf(const std::string& channel) {
  const auto dot = channel.rfind('.');
  // Everything before the last dot: "a.b.R" gives "a.b".
  return dot == std::string::npos ? std::string() : channel.substr(0, dot);
}

std::optional<ChannelChoice> ChooseInLayer(const std::vector<std::string>& names, const std::string& layer,
                                           bool greyAllowed) {
  ChannelChoice choice;
  choice.layer = layer;
  int grey = -1, ry = -1, by = -1;
  for (int c = 0; c < int(names.size()); ++c) {
    if (LayerOf(names[size_t(c)]) != layer) continue;
    const std::string suffix = LowerSuffix(names[size_t(c)]);
    // A later matching name replaces an earlier one: with both "R" and "red" present, the later
    // position is kept.
    if (suffix == "r" || suffix == "red") choice.red = c;
    if (suffix == "g" || suffix == "green") choice.green = c;
    if (suffix == "b" || suffix == "blue") choice.blue = c;
    if (suffix == "y") grey = c;
    if (suffix == "ry") ry = c;
    if (suffix == "by") by = c;
    if (suffix == "a" || suffix == "alpha") choice.alpha = c;
  }
  if (choice.red >= 0 && choice.green >= 0 && choice.blue >= 0) return choice;
  if (!greyAllowed || grey < 0) return std::nullopt;
  // Names {"Y", "RY", "A"} in the unnamed layer: there is no RGB, so red, green and blue become 0
  // and alpha 2, and chroma stays absent because BY is missing.
  choice.red = choice.green = choice.blue = grey;
  if (ry >= 0 && by >= 0) choice.ry = ry, choice.by = by;
  return choice;
}

std::optional<ChannelChoice> ChooseDefaultLayer(const std::vector<std::string>& names) {
  if (auto choice = ChooseInLayer(names, "", true)) return choice;
  for (const std::string& channel : names)
    if (auto choice = ChooseInLayer(names, LayerOf(channel), false)) return choice;
  return std::nullopt;
}

std::vector<std::string> LayersWithColour(const std::vector<std::string>& names) {
  std::vector<std::string> layers;
  for (const std::string& channel : names) {
    const std::string layer = LayerOf(channel);
    // find keeps each layer once, and grey is allowed here, unlike for named layers in
    // ChooseDefaultLayer.
    if (std::find(layers.begin(), layers.end(), layer) == layers.end() && ChooseInLayer(names, layer, true))
      layers.push_back(layer);
  }
  return layers;
}

}  // namespace orvhost
