/*
 * Simplex operator: ApplySimplex copies the operator level's log2 luminance unchanged into the
 * output, row by row, and its settings are only the shared post-processing block under "Simplex".
 */
#include "mapping/SimplexOperator.h"

#include <algorithm>

#include "mapping/OperatorLevel.h"

namespace orv {

void ApplySimplex(vigra::BasicImage<float>& output, const std::vector<OrvLevelImage>& levels) {
  ForEachCoreRow(OperatorLevel(levels), output,
                 [](const float* in, float* out, int count) { std::copy(in, in + count, out); });
}

void ReadSimplex(const SettingsObject& operators, PostProcessingParameters& post) {
  // An absent "Simplex" object leaves post as it was.
  if (const SettingsObject* simplex = ObjectMember(operators, "Simplex"))
    ReadPostProcessing(*simplex, "PostProcessing", post);
}

void WriteSimplex(SettingsObject& operators, const PostProcessingParameters& post) {
  SettingsObject simplex = SettingsObject::object();
  // "Simplex" is replaced as a whole.
  WritePostProcessing(simplex, post);
  operators["Simplex"] = std::move(simplex);
}

}  // namespace orv
