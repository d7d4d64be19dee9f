#pragma once
// Where a host sends the plug-in's result rows as they arrive, when they are not
// to land in a document like the input: encoded straight for an output file, or
// handed to an image editor's own buffers.

namespace orvhost {

class ResultRows {
 public:
  virtual ~ResultRows() = default;
  /// `count` samples of colour plane k, at the document's depth, for row y from column x.
  virtual void Put(int k, int x, int y, const void* samples, int count) = 0;
};

}  // namespace orvhost
