#pragma once
// Simplex: the source's log2 luminance passes through unchanged; the whole tone
// mapping is left to the post-processing curve, black and white points and
// saturation. Units: log2 luminance in and out. It follows no paper: it is
// the plain tone curve a photographer would draw by hand.
#include <vector>
#include <vigra/basicimage.hxx>

#include "image/OrvLevelImage.h"
#include "mapping/PostProcessing.h"
#include "platform/SettingsMembers.h"

namespace orv {

/// output(x, y) = log2 luminance of the operator level at the same destination sample.
void ApplySimplex(vigra::BasicImage<float>& output, const std::vector<OrvLevelImage>& levels);

/// "Simplex" of the operators' settings: only "PostProcessing". Reading keeps what is absent.
void ReadSimplex(const SettingsObject& operators, PostProcessingParameters& post);
void WriteSimplex(SettingsObject& operators, const PostProcessingParameters& post);

}  // namespace orv
