#pragma once

// The Compressor operator: a local gradient-domain tone mapping on a pyramid
// of base-2 log-luminance levels (coarsest first).
//
//   1. overview run only: rebuild the factor tables, sweep counts and pole
//      table from the parameters (the luminance axis spans the source's
//      [log2 minimum, log2 maximum]);
//   2. attenuation maps Φ_k: large gradients shrink more than small ones;
//   3. divergence of the attenuated gradient field, scaled by the contrast
//      factor of the sample's luminance and of its level;
//   4. coarse-to-fine relaxation of Δu = D, the finest solution sampled at
//      output resolution into the output.
//
// The output again holds log2 luminance; black and white points, the tone
// curve and saturation are applied afterwards by the shared post-processing.
// Units: log2 luminance in and out; gradients in stops per sample of their level.
//
// The method follows R. Fattal, D. Lischinski, M. Werman, "Gradient Domain
// High Dynamic Range Compression", ACM Transactions on Graphics 21(3)
// (SIGGRAPH 2002): attenuation of large gradients across a Gaussian-like
// pyramid and a Poisson solve. Here the solve is a coarse-to-fine relaxation
// and the divergence carries per-level and per-luminance contrast factors.

#include <vector>
#include <vigra/basicimage.hxx>

#include "compressor/CompressorParameters.h"
#include "compressor/CompressorTables.h"
#include "image/OrvLevelImage.h"
#include "mapping/SourceStatistics.h"

namespace orv {

/// Maps `levels` (a region level list) into `output`, the size of the
/// destination region. Only the overview run writes `tables` (rebuild, and
/// pole values when tables.recomputePoles is set); the statistics' minimum
/// and maximum frame the luminance curve there. Every other run only reads
/// the tables and may run concurrently with other non-overview runs.
void ApplyCompressor(vigra::BasicImage<float>& output, const std::vector<OrvLevelImage>& levels,
                     const CompressorParameters& parameters, const SourceStatistics& statistics,
                     CompressorTables& tables, bool overviewRun);

}  // namespace orv
