#pragma once
// PNG files written with the PNG library itself, a band of rows at a time: the
// format most results go to, without the general file library.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "files/BandWriter.h"
#include "files/ByteSink.h"
#include "files/ImageMetadata.h"

namespace orvhost {

class PngFileWriter : public BandWriter {
 public:
  /// Writes the header of a `width` × `height` picture of 8 or 16 `bits`, RGB
  /// or RGBA (`channels` 3 or 4, alpha unassociated), with the ICC profile of
  /// its colour space. Throws ImageFileError("cannot write: …") when the header
  /// cannot be written. Of `metadata` the text the format has keywords for goes
  /// into tEXt chunks.
  PngFileWriter(ByteSink& sink, int width, int height, int channels, int bits, const std::vector<unsigned char>& icc,
                const ImageMetadata& metadata = ImageMetadata());
  ~PngFileWriter() override;
  PngFileWriter(const PngFileWriter&) = delete;
  PngFileWriter& operator=(const PngFileWriter&) = delete;

  /// The next `rows` rows, samples interleaved (16-bit ones in this machine's order).
  bool Write(int top, int rows, const void* samples) override;
  void Finish(bool written) override;

 private:
  struct Library;
  ByteSink& sink_;
  std::uint64_t written_ = 0;
  size_t rowBytes_;
  std::string error_;
  std::unique_ptr<Library> library_;
};

}  // namespace orvhost
