#pragma once
// What the file readers share: where decoded rows go, the memory check made
// before any pixel memory is taken, and the wording of their messages.
#include <Imath/half.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files/ColourSpaces.h"
#include "files/ImageMetadata.h"

namespace orvhost {

void CheckNeed(std::uint64_t width, std::uint64_t height, long double need, std::uint64_t budget);

/// The frame a picture is shown in when it is more than the picture: an
/// OpenEXR file's display window around its data window.
struct PictureFrame {
  int width = 0, height = 0;     // 0: the picture is its own frame
  int left = 0, top = 0;         // the picture's place in the frame (it may reach outside)
  int originX = 0, originY = 0;  // the frame's own corner, as the file states it
  bool Framed() const { return width > 0 && height > 0; }
};

/// Which picture of a file with several to take (--part, --layer): a part by
/// name or number from 0, a layer by name; empty: the default.
struct PictureChoice {
  std::string part;
  std::string layer;
  bool Given() const { return !part.empty() || !layer.empty(); }
};

/// Whether colour premultiplied by `alpha` is divided by it: where alpha is 0
/// the colour stays (light without coverage), where it is 1 nothing changes.
inline bool DividesColour(float alpha) { return alpha > 0.0f && alpha != 1.0f; }

// Where decoded rows go. The alpha is gathered here for every kind of result:
// an alpha that hides nothing carries nothing, and one that hides everything
// is a mistake of the file (the picture would vanish), so neither is kept.
class RowSink {
 public:
  virtual ~RowSink() = default;
  std::vector<float> alpha;
  std::string note;
  PictureFrame frame;      // set by the reader after Start()
  ImageMetadata metadata;  // as well
  std::string taken;       // which part, layer and channels were read, for -v
  /// What the file says of its colour; set by the reader before Start.
  DeclaredColour colour;
  /// Whether the file's colour is multiplied by its alpha (OpenEXR's always
  /// is); set by the reader before Start. The sink divides it out, so the
  /// operators see the colour of the surface and not its coverage.
  bool premultiplied = false;
  /// Told as the picture arrives, with the share decoded so far (0 … 1); from
  /// any reader thread.
  std::function<void(double done)> onProgress;

  /// `halfRows`: the colour comes as half floats through PutHalf (only when KeepsHalf()).
  /// Starting again (a reader that gave up) forgets what came before.
  void Start(int width, int height, bool isFloat, int bits, bool withAlpha, bool halfRows = false) {
    width_ = width, height_ = height, isFloat_ = isFloat, bits_ = bits, halfRows_ = halfRows;
    alpha.assign(withAlpha ? size_t(width) * height : 0, 0.0f);
    opaque_ = invisible_ = true;
    decoded_ = 0;
    frame = PictureFrame();
    metadata.clear();
    taken.clear();
    // A file in another colour space arrives converted into the working space.
    std::string warning;
    conversion_ = InputColour::For(colour, isFloat, bits, warning);
    if (!warning.empty() && note.find(warning) == std::string::npos)
      note += std::string(note.empty() ? "" : "; ") + warning;
    if (conversion_) halfRows_ = false, converted_.resize(size_t(width) * 3);
    Begin();
  }
  /// Row y: three values a pixel (code values, or linear floats) and the alpha or null.
  void Put(int y, const float* rgb, const float* rowAlpha) {
    TakeAlpha(y, rowAlpha);
    if (premultiplied && Covered(rowAlpha)) {
      straight_.assign(rgb, rgb + size_t(width_) * 3);
      Unpremultiply(straight_.data(), rowAlpha);
      rgb = straight_.data();
    }
    if (conversion_) {
      conversion_->Convert(rgb, converted_.data(), width_);
      rgb = converted_.data();
    }
    PutColour(y, rgb);
    PixelsDecoded(std::uint64_t(width_));
  }
  /// The same for a half-float file's colour, as stored.
  void PutHalf(int y, const Imath::half* rgb, const float* rowAlpha) {
    if (!conversion_ && !(premultiplied && Covered(rowAlpha))) {
      TakeAlpha(y, rowAlpha);
      PutHalfColour(y, rgb);
      return PixelsDecoded(std::uint64_t(width_));
    }
    std::vector<float> wide(rgb, rgb + size_t(width_) * 3);
    if (conversion_) return Put(y, wide.data(), rowAlpha);
    // Kept as half floats: divided, then stored at the file's precision.
    TakeAlpha(y, rowAlpha);
    Unpremultiply(wide.data(), rowAlpha);
    const std::vector<Imath::half> straight(wide.begin(), wide.end());
    PutHalfColour(y, straight.data());
    PixelsDecoded(std::uint64_t(width_));
  }
  /// Readers that fill the planes themselves (DirectPlanes) count what they finished.
  void PixelsDecoded(std::uint64_t count) {
    if (onProgress && width_ > 0 && height_ > 0)
      onProgress(double(decoded_ += count) / (double(width_) * double(height_)));
  }
  /// Whether the sink holds a half-float file's colour as it is stored.
  virtual bool KeepsHalf() const { return false; }
  /// The sink's colour planes when a reader may decode straight into them
  /// after Start(): width × height samples each, row after row, half floats
  /// when Start() kept `halfRows`, else floats. False when rows must go
  /// through Put (another depth, a colour conversion).
  bool DirectPlanes(unsigned char* planes[3]) { return !conversion_ && Planes(planes); }
  /// A reader wrote the alpha straight into `alpha`.
  void AlphaFilled() {
    for (float a : alpha) opaque_ = opaque_ && a == 1.0f, invisible_ = invisible_ && a == 0.0f;
  }

  /// What the run takes besides the decoded picture: bytes a pixel (the
  /// plug-in's planes, the encoded output) and bytes whatever the size.
  std::uint64_t runBytesPerPixel = 0, runFixedBytes = 0;
  /// Refuses (ImageFileError) a picture of `width` × `height` whose run would
  /// need more than `budget`: the picture as the sink stores it, with the
  /// larger of what reading holds besides (its alpha and what the decoder
  /// holds, `decoderBytes`) and what the rest of the run needs. An alpha that
  /// is opaque or zero everywhere is let go once read (most files with alpha);
  /// one that stays is counted with the run when reading is done (Finish).
  void CheckMemory(std::uint64_t width, std::uint64_t height, bool isFloat, int bits, bool halfRows, bool withAlpha,
                   std::uint64_t decoderBytes, std::uint64_t budget) {
    const long double pixels = static_cast<long double>(width) * height;
    const long double reading = (withAlpha ? pixels * 4 : 0) + decoderBytes;
    const long double need = runFixedBytes + pixels * StoredBytesPerPixel(isFloat, bits, halfRows) +
                             std::max<long double>(reading, pixels * runBytesPerPixel);
    CheckNeed(width, height, need, budget);
    budget_ = budget;
  }
  /// What the decoded picture takes once started (0 before).
  std::uint64_t PictureBytes() const {
    return std::uint64_t(width_) * height_ *
           (StoredBytesPerPixel(isFloat_, bits_, halfRows_) + (alpha.empty() ? 0 : 4));
  }
  /// What the whole run takes with the picture, as CheckMemory counts it (0 before Start).
  std::uint64_t RunBytes() const {
    return width_ ? PictureBytes() + std::uint64_t(width_) * height_ * runBytesPerPixel + runFixedBytes : 0;
  }
  void Finish() {
    if (alpha.empty()) return;
    if (invisible_)
      note += std::string(note.empty() ? "" : "; ") +
              "its alpha is zero everywhere, which would hide the whole picture; alpha left out";
    if (opaque_ || invisible_)
      alpha = std::vector<float>();
    else if (budget_)
      CheckNeed(std::uint64_t(width_), std::uint64_t(height_), RunBytes(), budget_);  // the run with the alpha
  }

 protected:
  /// Bytes a pixel of the picture takes in the sink.
  virtual std::uint64_t StoredBytesPerPixel(bool isFloat, int bits, bool halfRows) const = 0;
  virtual void Begin() = 0;
  virtual void PutColour(int y, const float* rgb) = 0;
  virtual void PutHalfColour(int, const Imath::half*) {}
  virtual bool Planes(unsigned char* [3]) { return false; }
  int width_ = 0, height_ = 0, bits_ = 8;
  bool isFloat_ = false, halfRows_ = false;

 private:
  void TakeAlpha(int y, const float* rowAlpha) {
    if (!rowAlpha) return;
    std::copy(rowAlpha, rowAlpha + width_, alpha.data() + size_t(y) * width_);
    for (int x = 0; x < width_; ++x)
      opaque_ = opaque_ && rowAlpha[x] == 1.0f, invisible_ = invisible_ && rowAlpha[x] == 0.0f;
  }
  // Whether a row of alpha covers a pixel partly (only then is there something to divide).
  bool Covered(const float* rowAlpha) const {
    if (!rowAlpha) return false;
    for (int x = 0; x < width_; ++x)
      if (DividesColour(rowAlpha[x])) return true;
    return false;
  }
  // Where alpha is 0 the colour stays: light with no coverage, as renderers emit it.
  void Unpremultiply(float* rgb, const float* rowAlpha) const {
    for (int x = 0; x < width_; ++x)
      if (DividesColour(rowAlpha[x]))
        for (int k = 0; k < 3; ++k) rgb[3 * size_t(x) + k] /= rowAlpha[x];
  }
  bool opaque_ = true, invisible_ = true;
  std::atomic<std::uint64_t> decoded_{0};
  std::uint64_t budget_ = 0;  // set by CheckMemory; 0: none checked
  std::vector<float> straight_;
  std::shared_ptr<const InputColour> conversion_;
  std::vector<float> converted_;
};

/// Text from a damaged file (names of its channels and attributes) made fit for a terminal.
std::string Printable(std::string text);
/// One line of a library message, without the file's name or error codes.
std::string OneLine(std::string text, const std::string& path);
std::string Lower(std::string text);
/// The first `count` bytes of the file (fewer when it is shorter).
std::string ReadStart(const std::string& path, size_t count);

/// Refuses (ImageFileError) a picture of `width` × `height` that needs more than `budget` bytes.
void CheckNeed(std::uint64_t width, std::uint64_t height, long double need, std::uint64_t budget);

}  // namespace orvhost
