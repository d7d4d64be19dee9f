// Encoding a document, or a result as it arrives, into an image file.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "files/FileFormats.h"
#include "files/GeneralImageFiles.h"
#include "files/ImageFiles.h"
#include "files/PngFileWriter.h"
#include "files/PnmFileWriter.h"
#include "hostlayer/SampleCodes.h"

namespace orvhost {
namespace {

// Rows encoded per call: the buffer stays small however large the picture.
constexpr int kBandRows = 64;

// Dither thresholds in [0, 1): a 64 × 64 tile of interleaved gradient noise,
// a fixed pattern with little low-frequency energy, so the same picture always
// gives the same file and flat areas show no texture of their own.
constexpr int kDitherSize = 64;
const float* DitherTile() {
  static const std::vector<float> tile = [] {
    std::vector<float> t(kDitherSize * kDitherSize);
    for (int y = 0; y < kDitherSize; ++y)
      for (int x = 0; x < kDitherSize; ++x) {
        const double a = 0.06711056 * x + 0.00583715 * y;
        const double b = 52.9829189 * (a - std::floor(a));
        t[y * kDitherSize + x] = static_cast<float>(b - std::floor(b));
      }
    return t;
  }();
  return tile.data();
}

// Encodes `count` samples of one colour (type S, at the document's depth),
// starting at column x0 of row y, into every `stride`-th element of `out`.
template <class T, class S>
void EncodeSamples(const S* in, int count, int x0, int y, bool dither, T* out, int stride) {
  if constexpr (std::is_floating_point<T>::value) {
    if constexpr (std::is_floating_point<S>::value) {
      for (int x = 0; x < count; ++x, out += stride) *out = in[x];
    } else {
      const std::vector<float>& linear = SrgbDecodeTable(sizeof(S) == 1 ? 255 : static_cast<int>(kHostMax16));
      for (int x = 0; x < count; ++x, out += stride) *out = linear[std::min<size_t>(in[x], linear.size() - 1)];
    }
  } else if constexpr (sizeof(T) == 2) {
    for (int x = 0; x < count; ++x, out += stride)
      *out = std::is_floating_point<S>::value ? Code16FromUnit(SrgbEncode(float(in[x]))) : CodeFromHost16(in[x]);
  } else if constexpr (sizeof(S) == 1) {
    for (int x = 0; x < count; ++x, out += stride) *out = in[x];
  } else {
    // Looked up at 16-bit resolution of the input: 0.05 of an 8-bit step at worst.
    const std::vector<float>& encode = SrgbEncodeTable();
    const float* thresholds = DitherTile() + (y % kDitherSize) * kDitherSize;
    for (int x = 0; x < count; ++x, out += stride) {
      const float threshold = dither ? thresholds[(x0 + x) & (kDitherSize - 1)] : 0.5f;
      float unit;
      if constexpr (std::is_floating_point<S>::value) {
        const float v = in[x];
        unit = v > 0.0f ? encode[static_cast<size_t>(std::min(v, 1.0f) * 65535.0f + 0.5f)] : 0.0f;
      } else {
        unit = std::min(in[x] / kHostMax16, 1.0f);
      }
      // unit · 255 + threshold lies in [0, 256): truncation is the floor.
      *out = static_cast<T>(std::min(static_cast<int>(unit * 255.0f + threshold), 255));
    }
  }
}

// One output row (channels per pixel, the three colours first) from row y of the document.
template <class T, class S>
void EncodeRow(const Document& document, int y, int channels, bool dither, T* out) {
  const size_t offset = size_t(y) * document.Width();
  std::vector<float> widened(document.HalfSamples() ? size_t(document.Width()) : 0);
  for (int k = 0; k < 3; ++k) {
    const S* in = reinterpret_cast<const S*>(document.Plane(k)) + offset;
    if (!widened.empty()) {
      document.ReadSamples(k, 0, y, document.Width(), widened.data());
      in = reinterpret_cast<const S*>(widened.data());
    }
    EncodeSamples(in, document.Width(), 0, y, dither, out + k, channels);
  }
}

// OpenEXR holds colour multiplied by alpha; every other format that holds
// alpha takes it straight (TIFF is told so in its ExtraSamples).
bool PremultipliedIn(const OutputFormat& format) { return format.fileType == "openexr"; }

// The fourth sample of each of `width` RGBA pixels from the alpha values, the
// colour multiplied by it where the format is premultiplied (float samples).
template <class T>
void PutAlpha(const float* a, int width, bool premultiply, T* row) {
  for (int x = 0; x < width; ++x) {
    if constexpr (std::is_floating_point<T>::value) {
      row[x * 4 + 3] = a[x];
      if (premultiply)
        for (int k = 0; k < 3; ++k) row[x * 4 + k] *= a[x];
    } else {
      const float unit = std::clamp(std::isnan(a[x]) ? 0.0f : a[x], 0.0f, 1.0f);
      row[x * 4 + 3] = sizeof(T) == 1 ? static_cast<T>(std::lround(unit * 255.0f)) : Code16FromUnit(unit);
    }
  }
}

template <class T>
void FillBand(const Document& document, const std::vector<float>& alpha, int channels, bool premultiply, bool dither,
              int top, int rows, std::vector<T>& band) {
  const int width = document.Width();
  band.resize(size_t(width) * rows * channels);
  for (int j = 0; j < rows; ++j) {
    T* row = band.data() + size_t(j) * width * channels;
    switch (document.Depth()) {
      case 8:
        EncodeRow<T, std::uint8_t>(document, top + j, channels, dither, row);
        break;
      case 16:
        EncodeRow<T, std::uint16_t>(document, top + j, channels, dither, row);
        break;
      default:
        EncodeRow<T, float>(document, top + j, channels, dither, row);
    }
    if (channels == 4) PutAlpha(alpha.data() + size_t(top + j) * width, width, premultiply, row);
  }
}

// `put(top, rows, samples)` takes each band.
template <class T, class Put>
bool WriteBands(const Document& document, const std::vector<float>& alpha, int channels, bool premultiply, bool dither,
                Put put) {
  std::vector<T> band;
  for (int top = 0; top < document.Height(); top += kBandRows) {
    const int rows = std::min(kBandRows, document.Height() - top);
    FillBand(document, alpha, channels, premultiply, dither, top, rows, band);
    if (!put(top, rows, band.data())) return false;
  }
  return true;
}

// Row y of linear planes into the output's space, encoded for the file as EncodeSamples does for sRGB.
template <class T>
void ConvertRow(const EncodedImage& image, int y, int channels, T* out) {
  const int width = image.Width();
  std::vector<float> rgb(size_t(width) * 3);
  for (int k = 0; k < 3; ++k) {
    const auto* in = reinterpret_cast<const float*>(image.Row(k, y));
    for (int x = 0; x < width; ++x) rgb[size_t(x) * 3 + k] = in[x];
  }
  image.Conversion()->FromWorking(rgb.data(), width, !std::is_floating_point<T>::value);
  const float* thresholds = DitherTile() + (y % kDitherSize) * kDitherSize;
  for (int x = 0; x < width; ++x)
    for (int k = 0; k < 3; ++k) {
      const float v = rgb[size_t(x) * 3 + k];
      T& sample = out[size_t(x) * channels + k];
      if constexpr (std::is_floating_point<T>::value)
        sample = v;
      else if constexpr (sizeof(T) == 2)
        sample = Code16FromUnit(v);
      else
        sample = static_cast<T>(
            std::min(static_cast<int>(v * 255.0f + (image.Dither() ? thresholds[x & (kDitherSize - 1)] : 0.5f)), 255));
    }
}

// Interleaves the encoded planes (and alpha) band by band; a streaming
// writer waits for each band and gives its memory back once written.
// `put(top, rows, samples)` takes each band.
template <class T, class Put>
bool WriteEncodedBands(const EncodedImage& image, EncodedImage* streamed, const std::vector<float>& alpha, int channels,
                       bool premultiply, Put put) {
  const int width = image.Width();
  std::vector<T> band;
  for (int top = 0; top < image.Height(); top += kBandRows) {
    const int rows = std::min(kBandRows, image.Height() - top);
    if (streamed && !streamed->WaitForRows(top + rows)) return false;
    band.resize(size_t(width) * rows * channels);
    for (int j = 0; j < rows; ++j) {
      T* row = band.data() + size_t(j) * width * channels;
      if (image.Conversion()) {
        ConvertRow(image, top + j, channels, row);
      } else {
        for (int k = 0; k < 3; ++k) {
          const T* in = reinterpret_cast<const T*>(image.Row(k, top + j));
          for (int x = 0; x < width; ++x) row[size_t(x) * channels + k] = in[x];
        }
      }
      if (channels == 4) PutAlpha(alpha.data() + size_t(top + j) * width, width, premultiply, row);
    }
    if (streamed) streamed->Release(top, top + rows);
    if (!put(top, rows, band.data())) return false;
  }
  return true;
}

}  // namespace

OutputFormat OutputFormatFor(const std::string& path) {
  const FileFormat* file = FormatOfName(path);
  if (!file) return {};
  return {file->type, file->floatSamples, file->maxBits, file->defaultBits, file->holdsAlpha};
}

bool NeedsFileLibrary(const OutputFormat& format) {
  const FileFormat* file = FormatOfType(format.fileType);
  return !file || !file->ownWriter || format.floatSamples;
}

namespace {

// Bytes a sample of a document of this depth is written with: 1, 2, or 4 (float).
int FileSampleBytes(const OutputFormat& format, int documentDepth) {
  if (format.floatSamples) return 4;
  return format.bits == 16 && documentDepth != 8 ? 2 : 1;
}

// The picture drawn into its frame a row at a time: around it the file is
// transparent where it holds alpha, black otherwise.
class FramedWriter : public BandWriter {
 public:
  FramedWriter(std::unique_ptr<BandWriter> inner, int width, int channels, int framedChannels, int sampleBytes,
               const PictureFrame& frame)
      : inner_(std::move(inner)),
        width_(width),
        channels_(channels),
        framedChannels_(framedChannels),
        sampleBytes_(sampleBytes),
        frame_(frame),
        row_(size_t(frame.width) * framedChannels * sampleBytes) {}
  bool Write(int top, int rows, const void* samples) override {
    const auto* bytes = static_cast<const unsigned char*>(samples);
    const size_t pixelBytes = size_t(channels_) * sampleBytes_,
                 framedPixelBytes = size_t(framedChannels_) * sampleBytes_;
    for (int j = 0; j < rows; ++j) {
      const int y = frame_.top + top + j;
      if (y < next_ || y >= frame_.height) continue;
      if (!Fill(y)) return false;
      const unsigned char* in = bytes + size_t(j) * width_ * pixelBytes;
      for (int x = std::max(0, -frame_.left); x < width_ && frame_.left + x < frame_.width; ++x) {
        unsigned char* out = row_.data() + size_t(frame_.left + x) * framedPixelBytes;
        std::memcpy(out, in + x * pixelBytes, pixelBytes);
        if (framedChannels_ > channels_) Opaque(out + pixelBytes);
      }
      if (!inner_->Write(y, 1, row_.data())) return false;
      next_ = y + 1;
    }
    return true;
  }
  void Finish(bool written) override { inner_->Finish(Fill(frame_.height) && written); }

 private:
  // Rows [next_, end) of the frame alone.
  bool Fill(int end) {
    std::fill(row_.begin(), row_.end(), 0);
    for (; next_ < end; ++next_)
      if (!inner_->Write(next_, 1, row_.data())) return false;
    return true;
  }
  void Opaque(unsigned char* alpha) const {
    if (sampleBytes_ == 4) {
      const float one = 1.0f;
      std::memcpy(alpha, &one, 4);
    } else {
      std::memset(alpha, 0xff, size_t(sampleBytes_));
    }
  }
  std::unique_ptr<BandWriter> inner_;
  int width_, channels_, framedChannels_, sampleBytes_;
  PictureFrame frame_;
  std::vector<unsigned char> row_;
  int next_ = 0;  // the first frame row not yet written
};

// Formats the host writes itself (PNG, PNM) need no general file library.
std::unique_ptr<BandWriter> OpenWriter(int width, int height, int channels, int sampleBytes, const OutputFormat& format,
                                       ByteSink& sink, const std::string& name) {
  if (!NeedsFileLibrary(format) && format.fileType == "pnm")
    return std::make_unique<PnmFileWriter>(sink, width, height, sampleBytes * 8);
  if (!NeedsFileLibrary(format))
    return std::make_unique<PngFileWriter>(sink, width, height, channels, sampleBytes * 8,
                                           (format.colour ? format.colour : SrgbOutput())->Icc(), format.metadata);
  return GeneralFiles().openWriter(width, height, channels, sampleBytes, format, sink, name);
}

// Opens the file and lets `write(put, sample)` hand over its bands, samples of
// the type of `sample`; every failure throws.
template <class Write>
void WriteFile(int width, int height, int channels, int sampleBytes, const OutputFormat& format, ByteSink& sink,
               const std::string& name, Write write) {
  std::unique_ptr<BandWriter> writer;
  if (format.frame.Framed() && format.fileType != "openexr") {
    const int framedChannels = format.holdsAlpha ? 4 : channels;
    writer = std::make_unique<FramedWriter>(
        OpenWriter(format.frame.width, format.frame.height, framedChannels, sampleBytes, format, sink, name), width,
        channels, framedChannels, sampleBytes, format.frame);
  } else {
    writer = OpenWriter(width, height, channels, sampleBytes, format, sink, name);
  }
  const auto put = [&writer](int top, int rows, const void* band) { return writer->Write(top, rows, band); };
  bool written;
  if (sampleBytes == 4)
    written = write(put, float());
  else if (sampleBytes == 2)
    written = write(put, std::uint16_t());
  else
    written = write(put, std::uint8_t());
  writer->Finish(written);
}

}  // namespace

void WriteDocument(const Document& document, const std::vector<float>& alpha, const OutputFormat& requested,
                   ByteSink& sink, const std::string& name) {
  OutputFormat format = requested;
  format.colour = nullptr;  // written as sRGB, and said so
  const int channels = format.holdsAlpha && !alpha.empty() ? 4 : 3;
  WriteFile(document.Width(), document.Height(), channels, FileSampleBytes(format, document.Depth()), format, sink,
            name, [&](const auto& put, auto sample) {
              return WriteBands<decltype(sample)>(document, alpha, channels, PremultipliedIn(format), format.dither,
                                                  put);
            });
}

EncodedImage::EncodedImage(int width, int height, int documentDepth, const OutputFormat& format)
    : width_(width),
      height_(height),
      documentDepth_(documentDepth),
      sampleBytes_(FileSampleBytes(format, documentDepth)),
      fileSampleBytes_(sampleBytes_),
      dither_(format.dither),
      arrived_(size_t(height)) {
  // A matrix needs a pixel's three planes: they are held linear until the row is written.
  if (format.colour && !format.colour->IsSrgb()) conversion_ = format.colour, sampleBytes_ = 4;
  // Zeroed by the system page by page as the tiles arrive, not cleared up front.
  for (auto& plane : planes_)
    plane.reset(static_cast<unsigned char*>(std::calloc(size_t(width) * height, sampleBytes_)));
  for (auto& plane : planes_)
    if (!plane) throw std::bad_alloc();
}

bool EncodedImage::WaitForRows(int end) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return complete_ >= end || finished_ || abandoned_; });
  if (abandoned_) return false;
  taken_ = std::max(taken_, end);
  return true;
}

void EncodedImage::Finish() {
  std::lock_guard<std::mutex> lock(mutex_);
  finished_ = true;
  changed_.notify_all();
}

void EncodedImage::Abandon() {
  std::lock_guard<std::mutex> lock(mutex_);
  abandoned_ = true;
  changed_.notify_all();
}

bool EncodedImage::Overwritten() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return overwritten_;
}

void EncodedImage::Release(int top, int end) {
  const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  for (int k = 0; k < 3; ++k) {
    // Whole pages inside the rows only: the allocation's own bookkeeping lies outside.
    const uintptr_t first = (reinterpret_cast<uintptr_t>(Row(k, top)) + page - 1) & ~(page - 1);
    const uintptr_t last = reinterpret_cast<uintptr_t>(Row(k, end)) & ~(page - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
  }
}

void EncodedImage::Put(int k, int x, int y, const void* samples, int count) {
  unsigned char* row = planes_[k].get() + (size_t(y) * width_ + x) * sampleBytes_;
  auto encode = [&](auto* out) {
    switch (documentDepth_) {
      case 8:
        return EncodeSamples(static_cast<const std::uint8_t*>(samples), count, x, y, dither_, out, 1);
      case 16:
        return EncodeSamples(static_cast<const std::uint16_t*>(samples), count, x, y, dither_, out, 1);
      default:
        return EncodeSamples(static_cast<const float*>(samples), count, x, y, dither_, out, 1);
    }
  };
  if (sampleBytes_ == 4)
    encode(reinterpret_cast<float*>(row));
  else if (sampleBytes_ == 2)
    encode(reinterpret_cast<std::uint16_t*>(row));
  else
    encode(row);

  std::lock_guard<std::mutex> lock(mutex_);
  if (y < taken_) overwritten_ = true;
  arrived_[size_t(y)] += count;
  const int before = complete_;
  while (complete_ < height_ && arrived_[size_t(complete_)] >= 3 * std::int64_t(width_)) ++complete_;
  if (complete_ != before) changed_.notify_all();
}

namespace {

void WriteEncodedImage(const EncodedImage& image, EncodedImage* streamed, const std::vector<float>& alpha,
                       const OutputFormat& format, ByteSink& sink, const std::string& name) {
  const int channels = format.holdsAlpha && !alpha.empty() ? 4 : 3;
  WriteFile(image.Width(), image.Height(), channels, image.WrittenSampleBytes(), format, sink, name,
            [&](const auto& put, auto sample) {
              return WriteEncodedBands<decltype(sample)>(image, streamed, alpha, channels, PremultipliedIn(format),
                                                         put);
            });
}

}  // namespace

void WriteEncoded(const EncodedImage& image, const std::vector<float>& alpha, const OutputFormat& format,
                  ByteSink& sink, const std::string& name) {
  WriteEncodedImage(image, nullptr, alpha, format, sink, name);
}

void StreamEncoded(EncodedImage& image, const std::vector<float>& alpha, const OutputFormat& format, ByteSink& sink,
                   const std::string& name) {
  WriteEncodedImage(image, &image, alpha, format, sink, name);
}

}  // namespace orvhost
