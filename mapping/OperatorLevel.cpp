/*
 * Finds, in a region level list, the first level whose source size equals its destination size. It
 * uses that index to cut off the finer levels behind it, or to hand that level to an operator. A
 * vigra precondition fails when no such level exists or it holds no samples.
 */
#include "mapping/OperatorLevel.h"

namespace orv {

int OutputLevelIndex(const std::vector<OrvLevelImage>& levels) {
  for (std::size_t k = 0; k < levels.size(); ++k) {
    const OrvLevelImage& level = levels[k];
    if (level.DestinationWidth() == level.SourceWidth() && level.DestinationHeight() == level.SourceHeight())
      return int(k);
  }
  return -1;
}

void DropFinerLevels(std::vector<OrvLevelImage>& levels, int keep) {
  const int k = OutputLevelIndex(levels);
  // With k = 1, keep = 0 and four levels, entries 2 and 3 are erased. A list with no output level,
  // or already short enough, is left as it is.
  if (k >= 0 && k + 1 + keep < int(levels.size())) levels.erase(levels.begin() + k + 1 + keep, levels.end());
}

const OrvLevelImage& OperatorLevel(const std::vector<OrvLevelImage>& levels) {
  const int k = OutputLevelIndex(levels);
  vigra_precondition(k >= 0 && !levels[std::size_t(k)].Empty(),
                     "OperatorLevel(): the level list has no level of the destination size.");
  return levels[std::size_t(k)];
}

}  // namespace orv
