#pragma once
// Which of a file's named channels make the picture: OpenEXR names them
// "R", "G", "B" or by layer, "diffuse.R", and a picture may be grey ("Y") or
// luminance and chroma ("Y", "RY", "BY").
#include <optional>
#include <string>
#include <vector>

namespace orvhost {

/// Positions in the channel list; -1: absent. Grey: red, green and blue are the same channel.
struct ChannelChoice {
  int red = -1, green = -1, blue = -1, alpha = -1;
  int ry = -1, by = -1;  // chroma beside the luminance (red == green == blue then)
  std::string layer;
  bool Grey() const { return red == green && green == blue; }
  bool Chroma() const { return ry >= 0 && by >= 0; }
  int Lowest() const;
  int Highest() const;
};

/// The layer part of a channel name: "diffuse" of "diffuse.R", "" of "R".
std::string LayerOf(const std::string& channel);

/// The colour channels of `layer`: R, G and B (or Red, Green, Blue, in any
/// case), else Y (with RY and BY when both are there) when `greyAllowed`.
std::optional<ChannelChoice> ChooseInLayer(const std::vector<std::string>& names, const std::string& layer,
                                           bool greyAllowed);

/// The default picture: the unnamed layer's RGB or Y, else the first layer with R, G and B.
std::optional<ChannelChoice> ChooseDefaultLayer(const std::vector<std::string>& names);

/// The layers that hold colour, in the order of their first channel, for messages.
std::vector<std::string> LayersWithColour(const std::vector<std::string>& names);

}  // namespace orvhost
