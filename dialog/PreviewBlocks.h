#pragma once
// The preview's work on every processor: the region cut into blocks of
// (⌊w / T⌋ + 1) × (⌊h / T⌋ + 1) pixels, rows of blocks shared out statically
// among T threads, and the active operator run over a region that way. Free of
// widgets, so a refinement can run it off the toolkit's thread.
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <mutex>
#include <vector>
#include <vigra/basicimage.hxx>

#include "image/OrvLevelImage.h"
#include "mapping/Pyramid.h"
#include "mapping/ToneMapper.h"

namespace orv {

/// Runs work(x, y, w, h) for every block of a width × height region on every
/// processor and rethrows the first failure once all threads have joined.
/// Blocks not yet begun are skipped once `stop` is set; returns false then.
template <class Work>
bool ForEachBlock(int width, int height, Work work, const std::atomic<bool>* stop = nullptr) {
  if (width <= 0 || height <= 0) return true;
  const int threads = std::max(1, omp_get_num_procs());
  const int blockWidth = width / threads + 1, blockHeight = height / threads + 1;
  const int rows = (height + blockHeight - 1) / blockHeight;
  std::exception_ptr failure;
  std::mutex failureLock;
  std::atomic<bool> skipped{false};
#pragma omp parallel for num_threads(threads) schedule(static)
  for (int row = 0; row < rows; ++row) {
    const int y = row * blockHeight;
    const int h = std::min(blockHeight, height - y);
    for (int x = 0; x < width; x += blockWidth) {
      if (stop && stop->load(std::memory_order_relaxed)) {
        skipped = true;
        break;
      }
      try {
        work(x, y, std::min(blockWidth, width - x), h);
      } catch (...) {
        const std::lock_guard<std::mutex> hold(failureLock);
        if (!failure) failure = std::current_exception();
      }
    }
  }
  if (failure) std::rethrow_exception(failure);
  return !skipped;
}

/// Where a preview region lies: the size of the pyramid level it is computed
/// at, and its origin and size on that level.
struct PreviewRegion {
  GridSize levelSize;
  GridPoint origin;
  GridSize size;
};

/// How many pyramid levels finer than the region's own level a preview maps
/// with. Every one gives the picture the final render gives at that scale;
/// fewer give an operator that reads them (the Compressor) a quick
/// approximation in a fraction of the time; the others read none.
constexpr int kEveryFinerLevel = std::numeric_limits<int>::max();

/// The most finer levels a region of `regionSamples` pixels, `halvings` levels
/// above the finest, may keep with at most `budget` samples on its finest.
int FinerLevelsWithin(long long regionSamples, int halvings, long long budget);

/// The operator's log2 output over `region` into `output` (of the region's size),
/// block by block. False when `stop` cut the work short (`output` partly written).
bool MapRegion(const std::vector<OrvLevelImage>& pyramid, const PyramidOptions& options, const ToneMapper& mapper,
               const PreviewRegion& region, int finerLevels, vigra::BasicImage<float>& output,
               const std::atomic<bool>* stop = nullptr);

}  // namespace orv
