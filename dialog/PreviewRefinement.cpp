/*
 * Runs a region's full-quality mapping on its own thread, one Job per Start. Start drops any
 * current job into dropped_ and joins the dropped ones that have already finished, then launches a
 * thread that fills output or failure and sets finished last. Take joins and hands over output
 * only once finished reads true. The destructor drops the current job and joins every thread.
 */
#include "dialog/PreviewRefinement.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <utility>

namespace orv {
namespace {

// Added to the worker thread's niceness through setpriority, so the scheduler runs it after
// threads at normal priority.
constexpr int kRefinementNice = 10;

}  // namespace

PreviewRefinement::~PreviewRefinement() {
  Drop();
  // Drop has moved the current job into dropped_ with stop set, so waiting here joins every thread
  // before the Jobs, and the pyramid they read, go away.
  ReapDropped(true);
}

void PreviewRefinement::Start(const std::vector<OrvLevelImage>& pyramid, const PyramidOptions& options,
                              ToneMapper mapper, const PreviewRegion& region) {
  Drop();
  ReapDropped(false);
  auto job = std::make_unique<Job>();
  job->output.resize(region.size.width, region.size.height);
  Job* raw = job.get();
  job->thread = std::thread([raw, &pyramid, options, mapper = std::move(mapper), region] {
    // Below the toolkit's thread, as are the block threads it starts (they
    // inherit it): the next quick picture, and a dropped job finishing its
    // block, leave the processors to the user's input first.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kRefinementNice);
    try {
      MapRegion(pyramid, options, mapper, region, kEveryFinerLevel, raw->output, &raw->stop);
    } catch (...) {
      raw->failure = std::current_exception();
    }
    // Release pairs with the acquire loads in Finished and ReapDropped, so output and failure
    // written above are visible once finished reads true.
    raw->finished.store(true, std::memory_order_release);
  });
  current_ = std::move(job);
}

void PreviewRefinement::Drop() {
  if (!current_) return;
  current_->stop = true;
  dropped_.push_back(std::move(current_));
}

bool PreviewRefinement::Finished() const { return current_ && current_->finished.load(std::memory_order_acquire); }

bool PreviewRefinement::Take(vigra::BasicImage<float>& output) {
  if (!Finished()) return false;
  std::unique_ptr<Job> job = std::move(current_);
  if (job->thread.joinable()) job->thread.join();
  if (job->failure) std::rethrow_exception(job->failure);
  output.swap(job->output);
  return true;
}

void PreviewRefinement::Wait() {
  if (current_ && current_->thread.joinable()) current_->thread.join();
}

void PreviewRefinement::ReapDropped(bool wait) {
  for (auto job = dropped_.begin(); job != dropped_.end();) {
    if (wait || (*job)->finished.load(std::memory_order_acquire)) {
      if ((*job)->thread.joinable()) (*job)->thread.join();
      job = dropped_.erase(job);
    } else {
      ++job;
    }
  }
}

}  // namespace orv
