#pragma once
// PNG files written with the PNG library itself, a band of rows at a time: the
// format most results go to, without the general file library.
#include <cstdint>
#include <string>

#include "hostapp/ByteSink.h"

namespace orvhost {

class PngFileWriter {
 public:
  /// Writes the header of a `width` × `height` picture of 8 or 16 `bits`, RGB
  /// or RGBA (`channels` 3 or 4, alpha unassociated), tagged as sRGB. Throws
  /// ImageFileError("cannot write: …") when the header cannot be written.
  PngFileWriter(ByteSink& sink, int width, int height, int channels, int bits);
  ~PngFileWriter();
  PngFileWriter(const PngFileWriter&) = delete;
  PngFileWriter& operator=(const PngFileWriter&) = delete;

  /// The next `count` rows, samples interleaved (16-bit ones in this machine's order); false on failure.
  bool WriteRows(const void* rows, int count);
  /// Ends the file after the last row; false on failure.
  bool Finish();
  /// What failed, in the library's words (or a failed write).
  const std::string& Error() const { return error_; }

 private:
  struct Library;
  ByteSink& sink_;
  std::uint64_t written_ = 0;
  size_t rowBytes_;
  std::string error_;
  Library* library_;
};

}  // namespace orvhost
