#pragma once
// What the file readers share: where decoded rows go, the memory check made
// before any pixel memory is taken, and the wording of their messages.
#include <Imath/half.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "files/ColourSpaces.h"

namespace orvhost {

// Where decoded rows go. The alpha is gathered here for every kind of result:
// an alpha that hides nothing carries nothing, and one that hides everything
// is a mistake of the file (the picture would vanish), so neither is kept.
class RowSink {
 public:
  virtual ~RowSink() = default;
  std::vector<float> alpha;
  std::string note;
  /// What the file says of its colour; set by the reader before Start.
  DeclaredColour colour;

  /// `halfRows`: the colour comes as half floats through PutHalf (only when KeepsHalf()).
  /// Starting again (a reader that gave up) forgets what came before.
  void Start(int width, int height, bool isFloat, int bits, bool withAlpha, bool halfRows = false) {
    width_ = width, height_ = height, isFloat_ = isFloat, bits_ = bits, halfRows_ = halfRows;
    alpha.assign(withAlpha ? size_t(width) * height : 0, 0.0f);
    opaque_ = invisible_ = true;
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
    if (conversion_) {
      conversion_->Convert(rgb, converted_.data(), width_);
      rgb = converted_.data();
    }
    PutColour(y, rgb);
  }
  /// The same for a half-float file's colour, as stored.
  void PutHalf(int y, const Imath::half* rgb, const float* rowAlpha) {
    TakeAlpha(y, rowAlpha);
    if (!conversion_) return PutHalfColour(y, rgb);
    std::vector<float> wide(rgb, rgb + size_t(width_) * 3);
    conversion_->Convert(wide.data(), converted_.data(), width_);
    PutColour(y, converted_.data());
  }
  /// Whether the sink holds a half-float file's colour as it is stored.
  virtual bool KeepsHalf() const { return false; }
  void Finish() {
    if (alpha.empty()) return;
    if (invisible_)
      note += std::string(note.empty() ? "" : "; ") +
              "its alpha is zero everywhere, which would hide the whole picture; alpha left out";
    if (opaque_ || invisible_) alpha = std::vector<float>();
  }

 protected:
  virtual void Begin() = 0;
  virtual void PutColour(int y, const float* rgb) = 0;
  virtual void PutHalfColour(int, const Imath::half*) {}
  int width_ = 0, height_ = 0, bits_ = 8;
  bool isFloat_ = false, halfRows_ = false;

 private:
  void TakeAlpha(int y, const float* rowAlpha) {
    if (!rowAlpha) return;
    std::copy(rowAlpha, rowAlpha + width_, alpha.data() + size_t(y) * width_);
    for (int x = 0; x < width_; ++x)
      opaque_ = opaque_ && rowAlpha[x] == 1.0f, invisible_ = invisible_ && rowAlpha[x] == 0.0f;
  }
  bool opaque_ = true, invisible_ = true;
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

/// Refuses (ImageFileError) a picture whose pixels would take more than `budget` bytes.
void CheckBudget(std::uint64_t width, std::uint64_t height, std::uint64_t bytesPerPixel, std::uint64_t budget);

}  // namespace orvhost
