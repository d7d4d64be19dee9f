#pragma once
// How much of the result the plug-in has handed back, counted from the host's
// write calls: done when every colour plane of every pixel came once. Each host
// program shows it its own way.
#include <atomic>
#include <cstdint>

#include "host/HostInterface.h"
#include "hostlayer/Document.h"

namespace orvhost {

class ProgressCount {
 public:
  explicit ProgressCount(const Document& document) : total_(3.0 * document.Width() * document.Height()) {}
  /// From the host's thread while the tiles render.
  void Add(const OrvRect32& rect) { done_ += std::int64_t(rect.right - rect.left) * (rect.bottom - rect.top); }
  double Done() const { return double(done_.load()); }
  double Total() const { return total_; }

 private:
  double total_;
  std::atomic<std::int64_t> done_{0};
};

}  // namespace orvhost
