#pragma once
// An image file written a band of rows at a time, whatever its format.
#include <string>

namespace orvhost {

class BandWriter {
 public:
  virtual ~BandWriter() = default;
  /// Rows [top, top + rows), samples interleaved; false when the write failed.
  virtual bool Write(int top, int rows, const void* samples) = 0;
  /// Ends the file. Throws ImageFileError("cannot write: …") when that, or
  /// any write before it (`written` false), failed.
  virtual void Finish(bool written) = 0;
};

}  // namespace orvhost
