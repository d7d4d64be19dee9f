#pragma once
// The faithful preview of a region, computed off the toolkit's thread while a
// quick one is shown. One refinement is current; starting another or dropping
// it tells the one in flight to stop at its next block and never hands its
// picture over, so a view the user has already left costs no waiting. The job
// reads the source pyramid, which stays unchanged while the dialog runs, and a
// mapper of its own (ToneMapper holds copies of what it reads).
#include <atomic>
#include <exception>
#include <memory>
#include <thread>
#include <vector>
#include <vigra/basicimage.hxx>

#include "dialog/PreviewBlocks.h"
#include "image/OrvLevelImage.h"
#include "mapping/Pyramid.h"
#include "mapping/ToneMapper.h"

namespace orv {

class PreviewRefinement {
 public:
  PreviewRefinement() = default;
  /// Stops every job and waits for them.
  ~PreviewRefinement();
  PreviewRefinement(const PreviewRefinement&) = delete;
  PreviewRefinement& operator=(const PreviewRefinement&) = delete;

  /// Drops the current refinement and starts one of `region`. `pyramid` must
  /// outlive this object and stay unchanged while a job may read it.
  void Start(const std::vector<OrvLevelImage>& pyramid, const PyramidOptions& options, ToneMapper mapper,
             const PreviewRegion& region);
  /// Drops the current refinement without waiting for it.
  void Drop();
  /// Whether a refinement is current (running or finished and not taken).
  bool Pending() const { return current_ != nullptr; }
  /// Whether the current refinement has finished.
  bool Finished() const;
  /// Once the current refinement has finished: moves its picture (the region's
  /// log2 output) into `output` and returns true, or rethrows its failure.
  /// False while it runs or when none is current.
  bool Take(vigra::BasicImage<float>& output);
  /// Waits until the current refinement has finished.
  void Wait();

 private:
  struct Job {
    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};
    vigra::BasicImage<float> output;
    std::exception_ptr failure;
    std::thread thread;
  };
  // Dropped jobs are joined once they have seen their stop.
  void ReapDropped(bool wait);

  std::unique_ptr<Job> current_;
  std::vector<std::unique_ptr<Job>> dropped_;
};

}  // namespace orv
