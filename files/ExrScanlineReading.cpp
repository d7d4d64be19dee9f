/*
 * Decodes a single-part scanline OpenEXR file that holds only R, G and B (and optionally A), in
 * half or float, into a RowSink, or reports that the file is of another kind so another reader
 * takes it. DecodeExrScanlines opens the file through ExrFile and checks it with ReadLayout. It
 * then checks the memory budget and starts the sink, filling its colour, frame and metadata,
 * before it picks a decoder. DWA and B44 files go to DecodeClassic, which reads bands through
 * Imf::InputFile. Other files are split by chunk among threads, each running a ChunkWorker that
 * decodes into its own buffers and passes rows to the sink through Emit under one shared mutex.
 */
#include "files/ExrScanlineReading.h"

#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfInputFile.h>
#include <OpenEXR/ImfThreading.h>
#include <OpenEXR/openexr.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace orvhost {

namespace {

// The file as OpenEXR's decoder sees it; closed on every way out.
class ExrFile {
 public:
  // If the read does not start, the context is set to null, and callers test Context() before
  // making any other call.
  explicit ExrFile(const std::string& path) {
    exr_context_initializer_t init = EXR_DEFAULT_CONTEXT_INITIALIZER;
    // The empty handler swallows the library's messages, so a failure shows only as a null context
    // or an error code.
    init.error_handler_fn = [](exr_const_context_t, exr_result_t, const char*) {};  // the general reader explains
    if (exr_start_read(&context_, path.c_str(), &init) != EXR_ERR_SUCCESS) context_ = nullptr;
  }
  ~ExrFile() { exr_finish(&context_); }
  ExrFile(const ExrFile&) = delete;
  ExrFile& operator=(const ExrFile&) = delete;
  exr_const_context_t Context() const { return context_; }

 private:
  exr_context_t context_ = nullptr;
};

// What the file holds when it is one of the plain kind.
struct PlainLayout {
  // top is the data window's first row in file coordinates; row numbers given to the sink count
  // from it, starting at 0.
  int width = 0, height = 0, top = 0;
  PictureFrame frame;  // the display window, when the data window is not it
  // Both are taken from the header; chunk k starts at file row top + k * rowsPerChunk.
  int chunks = 0, rowsPerChunk = 0;
  // Starts true and is cleared by ReadLayout when R, G or B is float; alpha does not count,
  // because it is always decoded to float.
  bool half = true;  // every colour channel is half
  bool withAlpha = false;
  bool classic = false;  // for the library's older decoder (NeedsClassicDecoder)
};

// This version of the chunk decoder refuses every DWA file as damaged, garbles
// float channels in B44 files and refuses B44 files one row high; the
// library's older decoder reads them all.
bool NeedsClassicDecoder(exr_compression_t compression) {
  return compression == EXR_COMPRESSION_DWAA || compression == EXR_COMPRESSION_DWAB ||
         compression == EXR_COMPRESSION_B44 || compression == EXR_COMPRESSION_B44A;
}

// Accepts only one scanline part whose channels are exactly B, G, R or A, B, G, R, not subsampled,
// half or float; anything else returns false, and the caller then ignores whatever fields were
// already set.
bool ReadLayout(exr_const_context_t file, PlainLayout& layout) {
  int parts = 0;
  exr_storage_t storage{};
  const exr_attr_chlist_t* channels = nullptr;
  exr_attr_box2i_t window{};
  int32_t chunks = 0, rowsPerChunk = 0;
  exr_compression_t compression{};
  if (exr_get_count(file, &parts) != EXR_ERR_SUCCESS || parts != 1 ||
      exr_get_compression(file, 0, &compression) != EXR_ERR_SUCCESS ||
      exr_get_storage(file, 0, &storage) != EXR_ERR_SUCCESS || storage != EXR_STORAGE_SCANLINE ||
      exr_get_channels(file, 0, &channels) != EXR_ERR_SUCCESS || !channels ||
      exr_get_data_window(file, 0, &window) != EXR_ERR_SUCCESS ||
      exr_get_chunk_count(file, 0, &chunks) != EXR_ERR_SUCCESS ||
      exr_get_scanlines_per_chunk(file, 0, &rowsPerChunk) != EXR_ERR_SUCCESS)
    return false;
  // Sorted by name: A B G R, or B G R.
  const int count = channels->num_channels;
  // Three or four channels only; the name check below fixes which ones.
  if (count != 3 && count != 4) return false;
  static const char* const kNames[] = {"A", "B", "G", "R"};
  for (int c = 0; c < count; ++c) {
    const exr_attr_chlist_entry_t& entry = channels->entries[c];
    // kNames is indexed with an offset, so three channels compare against B, G, R and four against
    // A, B, G, R: with count 3, c = 0 checks kNames[1], "B".
    if (!entry.name.str || std::strcmp(entry.name.str, kNames[c + 4 - count]) != 0) return false;
    if (entry.x_sampling != 1 || entry.y_sampling != 1) return false;
    if (entry.pixel_type != EXR_PIXEL_HALF && entry.pixel_type != EXR_PIXEL_FLOAT) return false;
    // Only colour channels decide `half`, because alpha is always decoded as float.
    if (entry.name.str[0] != 'A' && entry.pixel_type != EXR_PIXEL_HALF) layout.half = false;
  }
  // Computed in 64 bits because max - min + 1 on int32 corners can overflow: a window from
  // INT32_MIN to INT32_MAX gives 2^32 columns here, which is refused below.
  const std::int64_t width = std::int64_t(window.max.x) - window.min.x + 1;
  const std::int64_t height = std::int64_t(window.max.y) - window.min.y + 1;
  // Width is capped at INT32_MAX / 16 so that int strides such as width * 3 * 4 bytes, as
  // ChunkWorker sets them, still fit.
  if (width <= 0 || height <= 0 || width > INT32_MAX / 16 || height > INT32_MAX || chunks <= 0 || rowsPerChunk <= 0)
    return false;
  layout.width = static_cast<int>(width), layout.height = static_cast<int>(height), layout.top = window.min.y;
  exr_attr_box2i_t display{};
  // A frame is recorded only when the display window differs from the data window and its sizes
  // and offsets fit the limits. For example, data (10,20)-(109,219) inside display (0,0)-(199,299)
  // gives a 200 x 300 frame with the picture at left 10, top 20.
  if (exr_get_display_window(file, 0, &display) == EXR_ERR_SUCCESS &&
      (display.min.x != window.min.x || display.min.y != window.min.y || display.max.x != window.max.x ||
       display.max.y != window.max.y)) {
    const std::int64_t frameWidth = std::int64_t(display.max.x) - display.min.x + 1;
    const std::int64_t frameHeight = std::int64_t(display.max.y) - display.min.y + 1;
    // left and top place the data inside the display frame; they are negative when the data starts
    // before the frame does.
    const std::int64_t left = std::int64_t(window.min.x) - display.min.x;
    const std::int64_t top = std::int64_t(window.min.y) - display.min.y;
    if (frameWidth > 0 && frameHeight > 0 && frameWidth <= INT32_MAX / 16 && frameHeight <= INT32_MAX &&
        std::abs(left) <= INT32_MAX / 2 && std::abs(top) <= INT32_MAX / 2)
      layout.frame = {int(frameWidth), int(frameHeight), int(left), int(top), display.min.x, display.min.y};
  }
  layout.chunks = chunks, layout.rowsPerChunk = rowsPerChunk;
  layout.withAlpha = count == 4;
  // Compression only picks the decoder; the layout checks above are the same for every
  // compression.
  layout.classic = NeedsClassicDecoder(compression);
  return true;
}

// The header's attributes that describe the picture, in the general file
// library's names (which also name its own attributes in files it writes).
void ReadMetadata(exr_const_context_t file, ImageMetadata& metadata) {
  // Renames OpenEXR's standard attributes to the general library's names; any other name passes
  // through unchanged and must still pass CarriedMetadata.
  static const char* const kStandard[][2] = {{"owner", "Copyright"},  {"comments", "ImageDescription"},
                                             {"capDate", "DateTime"}, {"expTime", "ExposureTime"},
                                             {"aperture", "FNumber"}, {"isoSpeed", "Exif:ISOSpeedRatings"}};
  int32_t count = 0;
  if (exr_get_attribute_count(file, 0, &count) != EXR_ERR_SUCCESS) return;
  for (int32_t i = 0; i < count; ++i) {
    const exr_attribute_t* attribute = nullptr;
    if (exr_get_attribute_by_index(file, 0, EXR_ATTR_LIST_FILE_ORDER, i, &attribute) != EXR_ERR_SUCCESS || !attribute ||
        !attribute->name)
      continue;
    // Starts as a text item; the switch retypes it for numbers and skips any attribute type not
    // listed.
    MetadataItem item{attribute->name, 's', {}, {}};
    for (const auto& standard : kStandard)
      if (item.name == standard[0]) item.name = standard[1];
    // Filtered by the renamed name, so a standard attribute is kept or dropped under its
    // general-library name.
    if (!CarriedMetadata(item.name)) continue;
    switch (attribute->type) {
      case EXR_ATTR_STRING:
        if (!attribute->string || !attribute->string->str) continue;
        // The length is clamped at zero, so a negative length gives empty text rather than a huge
        // size.
        item.text.assign(attribute->string->str, size_t(std::max(attribute->string->length, 0)));
        break;
      case EXR_ATTR_INT:
        item.type = 'i', item.numbers = {double(attribute->i)};
        break;
      case EXR_ATTR_FLOAT:
        item.type = 'f', item.numbers = {attribute->f};
        break;
      case EXR_ATTR_DOUBLE:
        item.type = 'f', item.numbers = {attribute->d};
        break;
      case EXR_ATTR_RATIONAL:
        // A zero denominator skips the item instead of dividing by zero.
        if (!attribute->rational || !attribute->rational->denom) continue;
        item.type = 'f', item.numbers = {double(attribute->rational->num) / attribute->rational->denom};
        break;
      case EXR_ATTR_FLOAT_VECTOR:
        // Vectors longer than 64 values are skipped.
        if (!attribute->floatvector || attribute->floatvector->length > 64) continue;
        item.type = 'f';
        item.numbers.assign(attribute->floatvector->arr, attribute->floatvector->arr + attribute->floatvector->length);
        break;
      default:
        continue;
    }
    metadata.push_back(std::move(item));
  }
}

// Hands `rows` decoded rows (colour interleaved, alpha as floats) to the sink from row `first` on.
void Emit(RowSink& sink, int first, int rows, int width, bool halfRows, const unsigned char* colour,
          const float* alpha) {
  // element is bytes per colour sample; a colour row is width * 3 * element bytes, so 1920 half
  // pixels take 11520 bytes.
  const size_t element = halfRows ? 2 : 4;
  for (int j = 0; j < rows; ++j) {
    const unsigned char* row = colour + size_t(j) * width * 3 * element;
    const float* rowAlpha = alpha ? alpha + size_t(j) * width : nullptr;
    if (halfRows)
      sink.PutHalf(first + j, reinterpret_cast<const Imath::half*>(row), rowAlpha);
    else
      sink.Put(first + j, reinterpret_cast<const float*>(row), rowAlpha);
  }
}

// Through the library's older decoder, in bands of whole chunks that its
// thread pool shares out.
bool DecodeClassic(const std::string& path, const PlainLayout& layout, bool halfRows, int threads, RowSink& sink) {
  try {
    // Only raises the library's process-wide pool, never lowers it.
    if (Imf::globalThreadCount() < threads) Imf::setGlobalThreadCount(threads);
    Imf::InputFile file(path.c_str(), threads);
    const Imath::Box2i window = file.header().dataWindow();
    // The file is opened again here, so its data window is checked against the layout read
    // earlier; a mismatch returns false after the sink has started.
    if (window.max.x - window.min.x + 1 != layout.width || window.min.y != layout.top ||
        window.max.y - window.min.y + 1 != layout.height)
      return false;
    // A band holds at least two chunks' rows and at most the whole picture: 16-row chunks with 8
    // threads make 128-row bands, the same number of rows the memory check in DecodeExrScanlines
    // counts.
    const int band = std::min(layout.height, layout.rowsPerChunk * std::max(threads, 2));
    const size_t element = halfRows ? 2 : 4;
    const Imf::PixelType type = halfRows ? Imf::HALF : Imf::FLOAT;
    std::vector<unsigned char> colour(size_t(layout.width) * band * 3 * element);
    std::vector<float> alpha(layout.withAlpha ? size_t(layout.width) * band : 0);
    for (int top = 0; top < layout.height; top += band) {
      const int rows = std::min(band, layout.height - top);
      // Slices address file coordinates, so the band's first pixel in the data window is given as
      // origin, and the buffer holds only this band.
      const Imath::V2i origin(window.min.x, window.min.y + top);
      Imf::FrameBuffer frame;
      for (int k = 0; k < 3; ++k)
        frame.insert(std::string(1, "RGB"[k]), Imf::Slice::Make(type, colour.data() + k * element, origin, layout.width,
                                                                rows, 3 * element, layout.width * 3 * element));
      if (layout.withAlpha)
        frame.insert("A", Imf::Slice::Make(Imf::FLOAT, alpha.data(), origin, layout.width, rows, sizeof(float),
                                           layout.width * sizeof(float)));
      // The frame buffer is set again for each band because the slices' origin moves with the
      // band.
      file.setFrameBuffer(frame);
      file.readPixels(origin.y, origin.y + rows - 1);
      Emit(sink, top, rows, layout.width, halfRows, colour.data(), layout.withAlpha ? alpha.data() : nullptr);
    }
    return true;
  } catch (const std::exception&) {  // damage, or memory: the general reader explains
    return false;
  }
}

// One thread's share: chunks decoded into its own buffers, then handed to the
// sink row by row under the lock (the sink is not shared-safe, and the copy is
// small beside the decoding).
class ChunkWorker {
 public:
  ChunkWorker(exr_const_context_t file, const PlainLayout& layout, bool halfRows)
      : file_(file), layout_(layout), halfRows_(halfRows), element_(halfRows ? 2 : 4) {
    // Buffers hold one chunk at most; the height caps them for pictures shorter than a chunk.
    const size_t samples = size_t(layout.width) * std::min(layout.rowsPerChunk, layout.height);
    colour_.resize(samples * 3 * element_);
    if (layout.withAlpha) alpha_.resize(samples);
  }
  ~ChunkWorker() {
    // Only a pipeline that was initialized is destroyed; decoder_ starts zeroed.
    if (started_) exr_decoding_destroy(file_, &decoder_);
  }
  ChunkWorker(const ChunkWorker&) = delete;
  ChunkWorker& operator=(const ChunkWorker&) = delete;

  bool Decode(int chunk, RowSink& sink, std::mutex& lock) {
    exr_chunk_info_t info{};
    // Maps the chunk number to its first row: chunk 3 with 16 rows per chunk in a window starting
    // at -8 reads the chunk at y = 40.
    const int y = layout_.top + chunk * layout_.rowsPerChunk;
    if (exr_read_scanline_chunk_info(file_, 0, y, &info) != EXR_ERR_SUCCESS) return false;
    const int first = info.start_y - layout_.top;
    // The file's chunk info is checked against the layout so that decoding stays inside this
    // worker's buffers and rows stay inside the picture; the last chunk may be shorter than
    // rowsPerChunk.
    if (info.start_y != y || info.height <= 0 || info.height > layout_.rowsPerChunk ||
        first + info.height > layout_.height || info.width != layout_.width)
      return false;
    // The first chunk builds the pipeline, and later chunks only update it with the new chunk's
    // info.
    const exr_result_t ready = started_ ? exr_decoding_update(file_, 0, &info, &decoder_)
                                        : exr_decoding_initialize(file_, 0, &info, &decoder_);
    if (ready != EXR_ERR_SUCCESS) return false;
    if (!started_) {
      started_ = true;
      // Destinations are set before the routines are chosen, because the choice depends on the
      // requested types and strides.
      for (int c = 0; c < decoder_.channel_count; ++c) Point(decoder_.channels[c]);
      if (exr_decoding_choose_default_routines(file_, 0, &decoder_) != EXR_ERR_SUCCESS) return false;
    } else {
      // Set again after each update; every chunk decodes into the same buffers from their start.
      for (int c = 0; c < decoder_.channel_count; ++c) Point(decoder_.channels[c]);
    }
    if (exr_decoding_run(file_, 0, &decoder_) != EXR_ERR_SUCCESS) return false;

    // Only the hand-over is serialized, so other threads keep decoding meanwhile; rows can reach
    // the sink out of order, each under its own row number.
    std::lock_guard<std::mutex> held(lock);
    Emit(sink, first, info.height, layout_.width, halfRows_, colour_.data(),
         layout_.withAlpha ? alpha_.data() : nullptr);
    return true;
  }

 private:
  // Colour interleaved as the sink takes it; alpha as floats.
  void Point(exr_coding_channel_info_t& channel) {
    // ReadLayout already checked the names, so the first letter tells the channel; an unnamed
    // channel goes to alpha.
    const char name = channel.channel_name ? channel.channel_name[0] : 'A';
    if (name == 'A') {
      channel.decode_to_ptr = reinterpret_cast<uint8_t*>(alpha_.data());
      channel.user_pixel_stride = sizeof(float);
      channel.user_line_stride = layout_.width * int(sizeof(float));
      channel.user_data_type = EXR_PIXEL_FLOAT;
      channel.user_bytes_per_element = sizeof(float);
      return;
    }
    // R, G and B take sample slots 0, 1 and 2 of each pixel, the interleaved order the sink is
    // given.
    const int offset = name == 'R' ? 0 : name == 'G' ? 1 : 2;
    channel.decode_to_ptr = colour_.data() + offset * element_;
    channel.user_pixel_stride = 3 * element_;
    channel.user_line_stride = layout_.width * 3 * element_;
    // When halfRows is off, half samples in the file are converted to float by the decoder.
    channel.user_data_type = halfRows_ ? EXR_PIXEL_HALF : EXR_PIXEL_FLOAT;
    channel.user_bytes_per_element = static_cast<int16_t>(element_);
  }

  exr_const_context_t file_;
  // A reference: the layout must outlive the worker, as it does in DecodeExrScanlines.
  const PlainLayout& layout_;
  bool halfRows_;
  int element_;
  std::vector<unsigned char> colour_;
  std::vector<float> alpha_;
  exr_decode_pipeline_t decoder_{};  // all zero, as the library's initializer makes it
  bool started_ = false;
};

// The primaries and white of the samples, and the white the viewer adapts to.
DeclaredColour ExrColour(exr_const_context_t file) {
  DeclaredColour colour;
  exr_attr_chromaticities_t c{};
  // Each attribute is used only when it reads; otherwise the field keeps DeclaredColour's default.
  if (exr_attr_get_chromaticities(file, 0, "chromaticities", &c) == EXR_ERR_SUCCESS)
    colour.chromaticities = {c.red_x, c.red_y, c.green_x, c.green_y, c.blue_x, c.blue_y, c.white_x, c.white_y};
  exr_attr_v2f_t neutral{};
  if (exr_attr_get_v2f(file, 0, "adoptedNeutral", &neutral) == EXR_ERR_SUCCESS)
    colour.adoptedNeutral = {neutral.x, neutral.y};
  return colour;
}

}  // namespace

// Looks at every part's compression, not just the first; a file or part count that does not read
// gives false.
bool ExrNeedsClassicDecoder(const std::string& path) {
  const ExrFile file(path);
  int parts = 0;
  if (!file.Context() || exr_get_count(file.Context(), &parts) != EXR_ERR_SUCCESS) return false;
  for (int part = 0; part < parts; ++part) {
    exr_compression_t compression{};
    if (exr_get_compression(file.Context(), part, &compression) == EXR_ERR_SUCCESS && NeedsClassicDecoder(compression))
      return true;
  }
  return false;
}

ExrScanlines DecodeExrScanlines(const std::string& path, std::uint64_t budget, RowSink& sink) {
  const ExrFile file(path);
  PlainLayout layout;
  // On NotPlain nothing has touched the sink yet.
  if (!file.Context() || !ReadLayout(file.Context(), layout)) return ExrScanlines::NotPlain;
  // Half rows are used only when every colour channel is half and the sink keeps half; otherwise
  // the decoders convert to float.
  const bool halfRows = layout.half && sink.KeepsHalf();
  const int channels = layout.withAlpha ? 4 : 3;
  // One thread per core, at most 8 and never more than the number of chunks, and at least 1 even
  // when hardware_concurrency returns 0: 12 cores and 5 chunks give 5 threads.
  const int threads = static_cast<int>(
      std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, std::min<unsigned>(8, unsigned(layout.chunks))));
  // The rows each thread (or the older decoder's band) holds besides the picture.
  const std::int64_t held =
      std::min<std::int64_t>(std::int64_t(layout.rowsPerChunk) * std::max(threads, 2), layout.height);
  // The extra bytes cover the per-thread buffers: 4 threads with 16-row chunks on a 4000-wide half
  // RGBA picture count 64 rows x 4000 x (4 x 2 + 4) = 3,072,000 bytes.
  sink.CheckMemory(layout.width, layout.height, true, 32, halfRows, layout.withAlpha,
                   std::uint64_t(held) * layout.width * (channels * (halfRows ? 2 : 4) + sizeof(float)), budget);
  sink.colour = ExrColour(file.Context());
  sink.premultiplied = true;  // as every OpenEXR file
  // CheckMemory runs first, so a picture refused over budget never starts the sink.
  sink.Start(layout.width, layout.height, true, 32, layout.withAlpha, halfRows);
  sink.frame = layout.frame;
  ReadMetadata(file.Context(), sink.metadata);
  const auto outcome = [](bool decoded) { return decoded ? ExrScanlines::Decoded : ExrScanlines::Failed; };
  // From here on the sink has started, so a failure is reported as Failed rather than NotPlain.
  if (layout.classic) return outcome(DecodeClassic(path, layout, halfRows, threads, sink));

  std::atomic<int> next{0};
  std::atomic<bool> failed{false};
  std::mutex lock;
  // Each thread, the calling one included, takes the next chunk number from the shared counter
  // until the chunks run out or any thread fails.
  const auto work = [&] {
    try {
      ChunkWorker worker(file.Context(), layout, halfRows);
      // next++ is atomic, so each chunk goes to exactly one thread; after a failure the other
      // threads stop once their current chunk is done.
      for (int chunk = next++; chunk < layout.chunks && !failed; chunk = next++)
        if (!worker.Decode(chunk, sink, lock)) failed = true;
    } catch (...) {  // memory for the buffers: let the general reader try
      failed = true;
    }
  };
  std::vector<std::thread> helpers;
  helpers.reserve(size_t(threads));
  // If a thread cannot start, the chunks fall to the threads already running and the calling
  // thread; no chunk is lost, because chunks are taken, not assigned.
  for (int t = 1; t < threads; ++t) try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {  // fewer threads then
      break;
    }
  // The calling thread works too, which is why only threads - 1 helpers are started.
  work();
  for (auto& helper : helpers) helper.join();
  // `failed` is read only after every helper has joined.
  return outcome(!failed);
}

}  // namespace orvhost
