#include "files/PngFileWriter.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <string>
#include <utility>
#include <vector>

#include "files/ExifBlock.h"
#include "files/ImageFiles.h"

namespace orvhost {

// The library leaves a failure with longjmp: every call into it goes through
// Guarded, whose frame holds nothing that needs destroying.
struct PngFileWriter::Library {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~Library() { png_destroy_write_struct(&png, &info); }
};

namespace {

template <class Call>
bool Guarded(png_structp png, Call call) {
  if (setjmp(png_jmpbuf(png))) return false;
  call();
  return true;
}

}  // namespace

PngFileWriter::PngFileWriter(ByteSink& sink, int width, int height, int channels, int bits,
                             const std::vector<unsigned char>& icc, const ImageMetadata& metadata)
    : sink_(sink), rowBytes_(size_t(width) * channels * (bits / 8)), library_(std::make_unique<Library>()) {
  // No C++ exception may cross the library's frames: the callbacks catch them.
  const auto onError = [](png_structp png, png_const_charp message) {
    auto* self = static_cast<PngFileWriter*>(png_get_error_ptr(png));
    try {
      if (self->error_.empty()) self->error_ = message;
    } catch (...) {  // no memory for the words
    }
    png_longjmp(png, 1);
  };
  const auto onWarning = [](png_structp, png_const_charp) {};
  library_->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, onError, onWarning);
  if (library_->png) library_->info = png_create_info_struct(library_->png);
  if (!library_->info) throw ImageFileError("cannot write: out of memory");
  const auto onWrite = [](png_structp png, png_bytep data, size_t size) {
    auto* self = static_cast<PngFileWriter*>(png_get_io_ptr(png));
    size_t n = 0;
    try {
      n = self->sink_.WriteAt(data, size, self->written_);
    } catch (...) {  // memory for the bytes gathered
      png_error(png, "out of memory");
    }
    self->written_ += n;
    if (n != size) png_error(png, "a write failed");
  };
  const auto onFlush = [](png_structp) {};  // the sink keeps its own order
  png_structp png = library_->png;
  png_infop info = library_->info;
  // The registered keywords for what the metadata says in text; built before
  // the library is entered, which may leave by longjmp.
  static const char* const kKeywords[][2] = {{"ImageDescription", "Description"},
                                             {"Copyright", "Copyright"},
                                             {"Artist", "Author"},
                                             {"DateTime", "Creation Time"},
                                             {"Software", "Software"}};
  std::vector<std::pair<std::string, std::string>> words;
  for (const auto& keyword : kKeywords) {
    const MetadataItem* item = FindMetadata(metadata, keyword[0]);
    if (item && item->type == 's' && !item->text.empty()) words.emplace_back(keyword[1], item->text);
  }
  if (!FindMetadata(metadata, "Software")) words.emplace_back("Software", "orvelline");
  // The camera's numbers and the place go into an eXIf chunk.
  const std::vector<unsigned char> exif = ExifBlock(metadata);
  std::vector<png_text> texts(words.size());
  for (size_t i = 0; i < words.size(); ++i) {
    // Text beyond ASCII goes into an iTXt chunk, which holds UTF-8.
    const bool ascii = std::all_of(words[i].second.begin(), words[i].second.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    texts[i].compression = ascii ? PNG_TEXT_COMPRESSION_NONE : PNG_ITXT_COMPRESSION_NONE;
    texts[i].key = words[i].first.data();
    texts[i].text = words[i].second.data();
  }
  // Tone-mapped photographs repeat too little for deflate's string matching
  // to pay: measured on a 24 MP picture, the Paeth filter with Huffman coding
  // alone writes 8 bits in half the time of level 2 with the Up filter, and a
  // file 15 % smaller.
  const bool ready = Guarded(png, [&] {
    png_set_write_fn(png, this, onWrite, onFlush);
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);  // the format's own limits, not the library's million
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), bits,
                 channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_iCCP(png, info, "ICC profile", PNG_COMPRESSION_TYPE_BASE, icc.data(), png_uint_32(icc.size()));
    png_set_text(png, info, texts.data(), static_cast<int>(texts.size()));
    if (!exif.empty()) png_set_eXIf_1(png, info, png_uint_32(exif.size()), const_cast<png_bytep>(exif.data()));
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
    png_set_compression_level(png, 1);
    png_set_compression_strategy(png, Z_HUFFMAN_ONLY);
    png_set_compression_buffer_size(png, 1 << 18);
    png_write_info(png, info);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (bits == 16) png_set_swap(png);  // the file holds big-endian samples
#endif
  });
  if (!ready) throw ImageFileError("cannot write: " + error_);
}

PngFileWriter::~PngFileWriter() = default;

bool PngFileWriter::Write(int, int rows, const void* samples) {
  if (!error_.empty()) return false;
  png_structp png = library_->png;
  const auto* bytes = static_cast<const unsigned char*>(samples);
  const size_t rowBytes = rowBytes_;
  return Guarded(png, [=] {
    for (int j = 0; j < rows; ++j) png_write_row(png, bytes + size_t(j) * rowBytes);
  });
}

void PngFileWriter::Finish(bool written) {
  png_structp png = library_->png;
  png_infop info = library_->info;
  if (written && error_.empty() && Guarded(png, [=] { png_write_end(png, info); })) return;
  throw ImageFileError("cannot write: " + (error_.empty() ? std::string("stopped") : error_));
}

}  // namespace orvhost
