/*
 * Writes binary PPM files. The constructor writes the header at offset 0 and records its length;
 * each Write appends the next band at that running offset, and Finish only turns a failed band
 * into an exception.
 */
#include "files/PnmFileWriter.h"

#include "files/ImageFiles.h"

namespace orvhost {

PnmFileWriter::PnmFileWriter(ByteSink& sink, int width, int height, int bits)
    : sink_(sink), rowSamples_(size_t(width) * 3), bits_(bits) {
  const std::string header =
      "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n" + (bits == 16 ? "65535" : "255") + "\n";
  if (sink_.WriteAt(header.data(), header.size(), 0) != header.size())
    throw ImageFileError("cannot write: the header was not written");
  written_ = header.size();
}

bool PnmFileWriter::Write(int, int rows, const void* samples) {
  const size_t count = rowSamples_ * size_t(rows);
  const void* bytes = samples;
  size_t size = count;
  if (bits_ == 16) {
    // The buffer is reused from band to band; sample 0x1234 becomes the bytes 0x12 then 0x34.
    bigEndian_.resize(2 * count);
    const auto* in = static_cast<const std::uint16_t*>(samples);
    for (size_t i = 0; i < count; ++i) {
      bigEndian_[2 * i] = static_cast<unsigned char>(in[i] >> 8);
      bigEndian_[2 * i + 1] = static_cast<unsigned char>(in[i] & 0xff);
    }
    bytes = bigEndian_.data(), size = bigEndian_.size();
  }
  const size_t n = sink_.WriteAt(bytes, size, written_);
  // The offset advances by what was actually written, even on a short write.
  written_ += n;
  return n == size;
}

void PnmFileWriter::Finish(bool written) {
  if (!written) throw ImageFileError("cannot write: a band of rows was not written");
}

}  // namespace orvhost
