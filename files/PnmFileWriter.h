#pragma once
// Binary PPM files (P6) of 8 or 16 bits, written by the host itself: the
// format is a header line and raw samples, and the general library's writer
// cannot write its 16-bit form.
#include <cstdint>
#include <string>
#include <vector>

#include "files/BandWriter.h"
#include "files/ByteSink.h"

namespace orvhost {

class PnmFileWriter : public BandWriter {
 public:
  /// Writes the header of a `width` × `height` RGB picture of 8 or 16 `bits`.
  /// Throws ImageFileError("cannot write: …") when it cannot be written.
  PnmFileWriter(ByteSink& sink, int width, int height, int bits);

  /// The next `rows` rows of interleaved RGB (16-bit samples in this machine's
  /// order; the file holds them most significant byte first).
  bool Write(int top, int rows, const void* samples) override;
  void Finish(bool written) override;

 private:
  ByteSink& sink_;
  std::uint64_t written_ = 0;
  size_t rowSamples_;
  int bits_;
  std::vector<unsigned char> bigEndian_;
};

}  // namespace orvhost
