#pragma once
// Reading image files into a document and writing a document back out: plain
// OpenEXR files through OpenEXR and PNG output through libpng, every other
// file through the general file library (GeneralImageFiles.h).
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "files/ByteSink.h"
#include "files/ColourSpaces.h"
#include "files/Decoding.h"
#include "hostlayer/Document.h"
#include "hostlayer/ResultRows.h"

namespace orvhost {

/// A failure with a message fit for "orvelline: FILE: MESSAGE".
struct ImageFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// Decoded pixels, three interleaved channels: integer files keep their code
/// values (0 … 255 or 0 … 65535), floating-point files their linear values.
/// Grey files fill all three channels.
struct DecodedImage {
  int width = 0;
  int height = 0;
  bool isFloat = false;
  int bits = 8;
  std::vector<float> rgb;
  /// The file's alpha as stored (0 … 1, or the float file's values); empty
  /// when the file has none or it is opaque everywhere.
  std::vector<float> alpha;
  /// Said to the user on success, e.g. which layer of a layered file was taken.
  std::string note;
  /// What the file says of the picture (camera, exposure, …).
  ImageMetadata metadata;
};

/// The memory a run may take where the machine's is not known. A header
/// asking for more is refused before any pixel memory is taken.
constexpr std::uint64_t kDefaultMemoryBudget = std::uint64_t(2) << 30;
/// The least budget the machine's memory gives.
constexpr std::uint64_t kMinimumMemoryBudget = std::uint64_t(1) << 30;
/// The budget unless one is given: half the memory the system has available
/// (MemAvailable), at least kMinimumMemoryBudget; kDefaultMemoryBudget where
/// that cannot be read.
std::uint64_t MachineMemoryBudget();

/// Whether a failure is memory running short (of the machine or of a ulimit):
/// a failed allocation, or a thread that could not get its stack.
bool MemoryRanShort(const std::exception& failure);
/// "memory is short (…)" with what was needed, where known (0: not known),
/// and the limit the process runs under, where one is set.
std::string MemoryShortText(std::uint64_t neededBytes);

/// What a run takes besides the decoded picture (see RowSink::CheckMemory).
struct RunMemory {
  std::uint64_t bytesPerPixel = 0;
  std::uint64_t fixedBytes = 0;
};
/// Measured with /usr/bin/time on 24 and 100 MP pictures: the plug-in's
/// planes a pixel, the program with the plug-in loaded, the general file
/// module with its libraries.
constexpr std::uint64_t kPlugInBytesPerPixel = 3;
constexpr std::uint64_t kRunFixedBytes = std::uint64_t(40) << 20;
constexpr std::uint64_t kGeneralFilesBytes = std::uint64_t(130) << 20;

DecodedImage DecodeImageFile(const std::string& path, std::uint64_t memoryBudget = kDefaultMemoryBudget,
                             const PictureChoice& choice = {});

/// A file read straight into a document: OpenEXR files chunk by chunk on
/// every core into its planes, other files band by band (tiled files and
/// files with an orientation tag are read whole first).
struct DecodedDocument {
  Document document;
  std::vector<float> alpha;  // as in DecodedImage
  std::string note;
  PictureFrame frame;
  ImageMetadata metadata;
  std::string taken;  // which part, layer and channels of an OpenEXR file were read
};
/// `depth` 0: the file's natural depth. `choice` names a part or layer of an
/// OpenEXR file (any other file is refused with one). `progress` is told the
/// share decoded as the picture arrives, from any reader thread.
DecodedDocument DecodeDocument(const std::string& path, int depth, std::uint64_t memoryBudget = kDefaultMemoryBudget,
                               RunMemory run = {}, const PictureChoice& choice = {},
                               const std::function<void(double done)>& progress = {});

/// Parses a decimal number, perhaps with a fraction, and a unit K, M, G or T
/// (powers of 1024; "KB", "KiB" and lower case alike); a bare number is MiB.
/// 0 when the text is no such size ("1e3M", "0x10M", "-1G", "5X").
std::uint64_t ParseMemorySize(const std::string& text);
/// "512 KiB", "300 MiB", "2.5 GiB": a size as messages say it.
std::string MemorySizeText(std::uint64_t bytes);

/// The document depth a decoded file gets unless one is forced: 32 for
/// floating-point files, otherwise the file's own.
int NaturalDepth(const DecodedImage& image);

/// Converts one row of decoded values (three a pixel, as in DecodedImage) into row y of the document.
void PutDocumentRow(Document& document, int y, const float* rgb, bool isFloat, int bits);

/// Converts to a document of the given depth. Between floating point and
/// integers the values are encoded to or decoded from sRGB.
Document ToDocument(const DecodedImage& image, int depth);

/// What an output path's extension asks for.
struct OutputFormat {
  std::string fileType;  // the writer's name, empty when unknown
  bool floatSamples = false;
  int maxBits = 8;  // integer formats: the most they hold (8 or 16)
  int bits = 8;     // integer formats: what is written (an 8-bit document always gives 8)
  bool holdsAlpha = false;
  bool dither = true;  // reducing a deeper document to 8 bits
  /// The frame the picture is placed in: an OpenEXR file keeps it as its display
  /// window; other formats are written at its size, transparent (where they hold
  /// alpha) or black around the picture.
  PictureFrame frame = PictureFrame();
  /// What the output says of the picture where its format can hold it ("Software" names the program).
  ImageMetadata metadata = ImageMetadata();
  /// The space the samples are encoded in; null: sRGB (Rec.709 for float formats).
  std::shared_ptr<const OutputColour> colour{};
};
/// Defaults: PNG and JPEG 8 bits, TIFF and PNM 16, as other image tools write them.
OutputFormat OutputFormatFor(const std::string& path);
/// Whether writing `format` takes the general file library (GeneralFiles()).
bool NeedsFileLibrary(const OutputFormat& format);
/// What a run writing `format` from a document of `documentDepth` takes besides
/// the document; `generalFiles` when the general file module is loaded.
RunMemory RunMemoryFor(const OutputFormat& format, int documentDepth, bool generalFiles);

/// The result picture held as the output file stores it (8- or 16-bit
/// encoded samples, or linear floats), filled row by row from samples at the
/// document's depth: an 8-bit PNG of a float document needs a quarter of the
/// document's memory. A writer may take rows as they become complete (every
/// column of the three planes arrived) and give their memory back.
class EncodedImage : public ResultRows {
 public:
  EncodedImage(int width, int height, int documentDepth, const OutputFormat& format);
  int Width() const { return width_; }
  int Height() const { return height_; }
  /// Encodes `count` samples of colour plane k, at the document's depth, into row y from column x.
  void Put(int k, int x, int y, const void* samples, int count) override;
  /// Bytes per sample held: 1, 2 or 4 (float).
  int SampleBytes() const { return sampleBytes_; }
  /// Bytes per sample in the file; held as linear floats when converted into another space.
  int WrittenSampleBytes() const { return fileSampleBytes_; }
  /// The space rows are converted into as they are written; null: none.
  const OutputColour* Conversion() const { return conversion_.get(); }
  bool Dither() const { return dither_; }
  const unsigned char* Row(int k, int y) const { return planes_[k].get() + (size_t(y) * width_) * sampleBytes_; }

  /// Waits until rows [0, end) are complete, or Finish(); false after Abandon().
  /// Samples that arrive for those rows afterwards are not taken (Overwritten()).
  bool WaitForRows(int end);
  /// No more samples come; rows never written stay black.
  void Finish();
  /// The run failed: a waiting writer gives up.
  void Abandon();
  /// Gives the memory of rows [top, end) back to the system; they read as 0 afterwards.
  void Release(int top, int end);
  /// True when samples arrived for rows a writer had already taken.
  bool Overwritten() const;

 private:
  int width_, height_, documentDepth_, sampleBytes_, fileSampleBytes_;
  bool dither_;
  std::shared_ptr<const OutputColour> conversion_;
  struct Free {
    void operator()(unsigned char* p) const { std::free(p); }
  };
  std::unique_ptr<unsigned char[], Free> planes_[3];
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::int64_t> arrived_;  // samples a row, over the three planes
  int complete_ = 0;                   // rows [0, complete_) have every sample
  int taken_ = 0;                      // rows [0, taken_) went to a writer
  bool finished_ = false, abandoned_ = false, overwritten_ = false;
};

/// Writes an encoded image (and the alpha plane, when the format holds one) into `sink`.
void WriteEncoded(const EncodedImage& image, const std::vector<float>& alpha, const OutputFormat& format,
                  ByteSink& sink, const std::string& name);
/// The same while the image is being filled (on a thread of its own): each band
/// of rows is written once it is complete and its memory given back. Throws
/// ImageFileError after Abandon().
void StreamEncoded(EncodedImage& image, const std::vector<float>& alpha, const OutputFormat& format, ByteSink& sink,
                   const std::string& name);

/// Encodes the document (and the alpha plane, when the format holds one) for
/// `format` into `sink`: float formats get linear floats, integer formats
/// code values; a 32-bit document is encoded to sRGB (format.colour is not applied). `name` only serves messages.
void WriteDocument(const Document& document, const std::vector<float>& alpha, const OutputFormat& format,
                   ByteSink& sink, const std::string& name);

/// strerror's text as part of a sentence: "no space left on device".
std::string ErrorText(int errorNumber);

float SrgbEncode(float linear);
float SrgbDecode(float encoded);
/// SrgbDecode of every integer 0 … codeMax divided by codeMax: 255 and 65535
/// for file codes, kHostMax16 for 16-bit documents.
const std::vector<float>& SrgbDecodeTable(int codeMax);
/// SrgbEncode looked up at 16-bit resolution of the input (index: linear × 65535).
const std::vector<float>& SrgbEncodeTable();

}  // namespace orvhost
