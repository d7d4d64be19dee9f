#pragma once
// What a render needs from the operators, taken once on the host's thread
// before any worker starts: the active operator with its parameters bound, the
// tone-curve table and the saturation. Workers only read it, so no widget is
// touched while tiles render.
#include <functional>
#include <memory>
#include <vector>
#include <vigra/basicimage.hxx>

#include "TH1.h"
#include "image/OrvLevelImage.h"

namespace orv {

struct ToneMapper {
  /// Writes the operator's log2 output for a region level list (destination first).
  std::function<void(vigra::BasicImage<float>&, const std::vector<OrvLevelImage>&)> apply;
  std::shared_ptr<const TH1D> curveTable;
  double saturation = 1.0;
  /// The source's SourceStatistics::lightFloor: darker pixels come out black.
  double lightFloor = 0.0;
  /// Whether `apply` reads the levels finer than the destination's (the
  /// Compressor), so that leaving them out gives a quicker, different picture.
  bool readsFinerLevels = false;
};

}  // namespace orv
