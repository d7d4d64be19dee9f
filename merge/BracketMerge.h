#pragma once
// Exposures of one scene into one linear picture: the frames are aligned to
// the middle exposure, linearised by the camera's response, and averaged with
// weights that follow each sample's noise; clipped samples and samples that
// disagree with the reference beyond their noise (something moved) stay out.
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "merge/BracketFrame.h"
#include "merge/FrameAlignment.h"

namespace orvmerge {

/// A bracket that cannot be merged, with a message fit for one line.
struct MergeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct MergeOptions {
  /// Stops of each frame, in the frames' order, given by hand; they outrank EXIF.
  std::optional<std::vector<double>> stops;
  /// Pixels a frame may be shifted by at most; 0: a twentieth of the shorter side.
  int maxShift = 0;
};

/// Where the run tells what it found and how far it is.
struct MergeObserver {
  std::function<void(const std::string&)> say;  // one line each
  std::function<void(double)> progress;         // 0 … 1
};

struct MergedFrame {
  double stops = 0;  // exposure relative to the reference frame
  Shift shift;       // frame(x + dx, y + dy) is the merged picture's (x, y)
};

struct MergedScene {
  int width = 0, height = 0;
  std::vector<float> rgb;           // linear, the reference frame's scale
  std::vector<MergedFrame> frames;  // in the order given
  int reference = 0;                // index of the frame everything is aligned to
  std::string exposureSource;       // "--ev", "EXIF" or "the pictures"
  std::string response;             // "recovered", "sRGB" or "linear"
};

/// The frames' samples are given up as they are no longer needed.
MergedScene MergeBrackets(std::vector<BracketFrame>& frames, const MergeOptions& options,
                          const MergeObserver& observer = {});

}  // namespace orvmerge
