/*
 * Reads one picture from an OpenEXR file into a RowSink. DecodeExr opens the file through
 * OpenEXR's core C interface, has Pick choose a part and its colour channels, and has ReadLayout
 * check the data window and the chunk structure. It then fills planes with one of three decoders:
 * the threaded chunk decoder, the library's older C++ decoder for DWA, B44 and PIZ-tiled parts, or
 * its RGBA interface for luminance/chroma. The planes are either the sink's own or float planes
 * held here and later fed to the sink row by row. Afterwards grey is copied to all three planes,
 * colour is divided by alpha, and the header's colour and metadata go to the sink.
 */
#include "files/ExrReading.h"

#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfInputPart.h>
#include <OpenEXR/ImfMultiPartInputFile.h>
#include <OpenEXR/ImfRgbaFile.h>
#include <OpenEXR/ImfThreading.h>
#include <OpenEXR/ImfTiledInputPart.h>
#include <OpenEXR/openexr.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "files/ChannelChoice.h"
#include "files/ImageFiles.h"

namespace orvhost {

namespace {

// The file as OpenEXR's decoder sees it; closed on every way out.
class ExrFile {
 public:
  // When the library cannot open the file, the context stays null; every caller checks Context()
  // before using it.
  explicit ExrFile(const std::string& path) {
    exr_context_initializer_t init = EXR_DEFAULT_CONTEXT_INITIALIZER;
    init.error_handler_fn = [](exr_const_context_t, exr_result_t, const char*) {};  // our messages say it
    if (exr_start_read(&context_, path.c_str(), &init) != EXR_ERR_SUCCESS) context_ = nullptr;
  }
  // Runs on every way out, including when opening failed and the context is null.
  ~ExrFile() { exr_finish(&context_); }
  ExrFile(const ExrFile&) = delete;
  ExrFile& operator=(const ExrFile&) = delete;
  // Null when the file could not be opened.
  exr_const_context_t Context() const { return context_; }

 private:
  exr_context_t context_ = nullptr;
};

// Being noreturn lets callers use it in branches that would otherwise need a value or a return.
[[noreturn]] void Damaged(const std::string& detail) { throw ImageFileError("damaged OpenEXR file: " + detail); }

// This version of the chunk decoder refuses every DWA file as damaged, garbles
// float channels in B44 files and refuses B44 files one row high; the
// library's older decoder reads them all.
bool NeedsClassicDecoder(exr_compression_t compression) {
  return compression == EXR_COMPRESSION_DWAA || compression == EXR_COMPRESSION_DWAB ||
         compression == EXR_COMPRESSION_B44 || compression == EXR_COMPRESSION_B44A;
}

const char* CompressionName(exr_compression_t compression) {
  static const char* const kNames[] = {"uncompressed", "RLE", "ZIPS", "ZIP",  "PIZ",
                                       "PXR24",        "B44", "B44A", "DWAA", "DWAB"};
  // The table follows the library's enum order, so PIZ (4) gives "PIZ"; any value outside the ten
  // entries gives "unknown compression".
  return compression >= 0 && compression < int(std::size(kNames)) ? kNames[compression] : "unknown compression";
}

std::string ChannelName(const exr_attr_chlist_t& channels, int c) {
  // A channel without a name string counts as the empty name.
  const char* name = channels.entries[c].name.str;
  return name ? name : "";
}

std::vector<std::string> ChannelNames(const exr_attr_chlist_t& channels) {
  std::vector<std::string> names;
  for (int c = 0; c < channels.num_channels; ++c) names.push_back(ChannelName(channels, c));
  return names;
}

std::string PartName(exr_const_context_t file, int part) {
  const char* name = nullptr;
  // Empty both when the part has no name attribute and when the lookup fails.
  return exr_get_name(file, part, &name) == EXR_ERR_SUCCESS && name ? Printable(name) : std::string();
}

std::string PartText(exr_const_context_t file, int part) {
  const std::string name = PartName(file, part);
  // Part 2 named beauty gives `part 2 "beauty"`; an unnamed part 2 gives just `part 2`.
  return "part " + std::to_string(part) + (name.empty() ? "" : " \"" + name + "\"");
}

std::string JoinedList(const std::vector<std::string>& items, const char* empty) {
  std::string list;
  // At most twelve items, then ", ..." for the rest; an empty list returns `empty` as given,
  // without Printable.
  for (size_t i = 0; i < items.size() && i < 12; ++i) list += (i ? ", " : "") + items[i];
  if (items.size() > 12) list += ", ...";
  return list.empty() ? empty : Printable(list);
}

// The part --part names: its name first, else its number.
int NamedPart(exr_const_context_t file, int parts, const std::string& wanted) {
  // Names are tried before numbers, so a part named "1" wins over part number 1.
  for (int part = 0; part < parts; ++part)
    if (PartName(file, part) == wanted) return part;
  // A number is accepted only when it is all digits, has fewer than nine of them (so stoi cannot
  // overflow) and is below the part count: "03" in a five-part file gives part 3.
  if (!wanted.empty() && wanted.find_first_not_of("0123456789") == std::string::npos && wanted.size() < 9 &&
      std::stoi(wanted) < parts)
    return std::stoi(wanted);
  std::vector<std::string> names;
  // substr(5) drops the leading "part ", leaving the number and any quoted name.
  for (int part = 0; part < parts; ++part) names.push_back(PartText(file, part).substr(5));
  throw ImageFileError("no part \"" + Printable(wanted) + "\" in the file; its parts are " + JoinedList(names, "none"));
}

// The part and the channels in it that make the picture.
struct Picked {
  int part = 0;
  // Points into the library's header, so it is valid only while the file stays open.
  const exr_attr_chlist_t* channels = nullptr;
  ChannelChoice choice;
};

Picked Pick(exr_const_context_t file, const PictureChoice& wanted) {
  int parts = 0;
  if (exr_get_count(file, &parts) != EXR_ERR_SUCCESS || parts <= 0) Damaged("it has no parts");
  // With a named part only that part is searched; otherwise every part, in file order.
  const int named = wanted.part.empty() ? -1 : NamedPart(file, parts, wanted.part);
  const int first = named >= 0 ? named : 0, last = named >= 0 ? named : parts - 1;
  Picked picked;
  std::vector<std::string> firstNames;
  bool deepColour = false;  // a deep part with colour was passed over
  static const char* const kDeep = "deep images (a varying number of samples per pixel) are not supported";
  // The first part with matching colour channels wins.
  for (int part = first; part <= last; ++part) {
    exr_storage_t storage{};
    const exr_attr_chlist_t* channels = nullptr;
    if (exr_get_storage(file, part, &storage) != EXR_ERR_SUCCESS ||
        exr_get_channels(file, part, &channels) != EXR_ERR_SUCCESS || !channels)
      Damaged("the header of " + PartText(file, part) + " cannot be read");
    const std::vector<std::string> names = ChannelNames(*channels);
    if (part == first) firstNames = names;
    const bool deep = storage == EXR_STORAGE_DEEP_SCANLINE || storage == EXR_STORAGE_DEEP_TILED;
    std::optional<ChannelChoice> choice =
        wanted.layer.empty() ? ChooseDefaultLayer(names) : ChooseInLayer(names, wanted.layer, true);
    if (!choice) continue;
    // A deep part found without a named part is skipped so a later flat part can still be taken;
    // deepColour remembers it so the final error speaks of deep images if no flat part follows.
    deepColour = deepColour || deep;
    if (deep && named < 0) continue;  // a flat part may follow
    if (deep) throw ImageFileError(kDeep);
    picked.part = part, picked.channels = channels, picked.choice = *choice;
    return picked;
  }
  if (deepColour) throw ImageFileError(kDeep);
  // For a single-part file without a named part, `where` is empty.
  const std::string where = named >= 0 ? " in " + PartText(file, named) : parts > 1 ? " in any part" : "";
  // The layer error lists the colour layers of the searched parts, each once, with an unnamed
  // layer shown as "(unnamed)".
  if (!wanted.layer.empty()) {
    std::vector<std::string> layers;
    for (int part = first; part <= last; ++part) {
      const exr_attr_chlist_t* channels = nullptr;
      if (exr_get_channels(file, part, &channels) == EXR_ERR_SUCCESS && channels)
        for (std::string layer : LayersWithColour(ChannelNames(*channels))) {
          if (layer.empty()) layer = "(unnamed)";
          if (std::find(layers.begin(), layers.end(), layer) == layers.end()) layers.push_back(layer);
        }
    }
    throw ImageFileError("no layer \"" + Printable(wanted.layer) + "\" with R, G and B (or Y)" + where +
                         "; the layers with colour are " + JoinedList(layers, "none"));
  }
  // Without a layer given, the error lists the channels of the first searched part.
  throw ImageFileError("no colour channels (R, G, B or Y)" + (where.empty() ? " in the file" : where) + "; " +
                       (parts > 1 && named < 0 ? "its first part" : "it") + " holds " + JoinedList(firstNames, "none"));
}

// Where the picture lies and how it is stored.
struct Layout {
  int part = 0;
  int width = 0, height = 0, left = 0, top = 0;  // the data window
  PictureFrame frame;                            // the display window, when the data window is not it
  bool tiled = false;
  int tileWidth = 0, tileHeight = 0, tilesX = 0, tilesY = 0;
  int rowsPerChunk = 0;
  int chunks = 0;  // of the full-resolution level
  exr_compression_t compression{};
  exr_tile_level_mode_t levels = EXR_TILE_ONE_LEVEL;
  bool half = true;  // every colour channel is half
  bool withAlpha = false;
};

// Fills a Layout from the picked part's header, throwing on windows, tiles or channels the
// decoders cannot handle.
Layout ReadLayout(exr_const_context_t file, const Picked& picked) {
  Layout layout;
  const int part = layout.part = picked.part;
  exr_storage_t storage{};
  exr_attr_box2i_t window{};
  if (exr_get_storage(file, part, &storage) != EXR_ERR_SUCCESS ||
      exr_get_compression(file, part, &layout.compression) != EXR_ERR_SUCCESS ||
      exr_get_data_window(file, part, &window) != EXR_ERR_SUCCESS)
    Damaged("the header of " + PartText(file, part) + " cannot be read");
  // Computed in 64 bits: a window from INT32_MIN to INT32_MAX would overflow int; it gives 2^32.
  const std::int64_t width = std::int64_t(window.max.x) - window.min.x + 1;
  const std::int64_t height = std::int64_t(window.max.y) - window.min.y + 1;
  if (width <= 0 || height <= 0) throw ImageFileError("the image has no pixels");
  // Each side must stay at most 134,217,727 pixels (INT32_MAX / 16).
  if (width > INT32_MAX / 16 || height > INT32_MAX / 16) Damaged("its data window is impossibly large");
  layout.width = int(width), layout.height = int(height), layout.left = window.min.x, layout.top = window.min.y;

  exr_attr_box2i_t display{};
  // A frame is set only when the display window differs from the data window; left and top are the
  // data window's offset in it, for example display 0..1919 and data from x 100 give left 100, and
  // may be negative.
  if (exr_get_display_window(file, part, &display) == EXR_ERR_SUCCESS &&
      (display.min.x != window.min.x || display.min.y != window.min.y || display.max.x != window.max.x ||
       display.max.y != window.max.y)) {
    const std::int64_t frameWidth = std::int64_t(display.max.x) - display.min.x + 1;
    const std::int64_t frameHeight = std::int64_t(display.max.y) - display.min.y + 1;
    const std::int64_t left = std::int64_t(window.min.x) - display.min.x;
    const std::int64_t top = std::int64_t(window.min.y) - display.min.y;
    if (frameWidth > 0 && frameHeight > 0 && frameWidth <= INT32_MAX / 16 && frameHeight <= INT32_MAX &&
        std::abs(left) <= INT32_MAX / 2 && std::abs(top) <= INT32_MAX / 2)
      layout.frame = {int(frameWidth), int(frameHeight), int(left), int(top), display.min.x, display.min.y};
  }

  if (storage == EXR_STORAGE_TILED) {
    uint32_t tileWidth = 0, tileHeight = 0;
    exr_tile_round_mode_t round{};
    int32_t levelWidth = 0, levelHeight = 0;
    // Only the full-resolution level (0, 0) is checked, and its size must equal the data window.
    if (exr_get_tile_descriptor(file, part, &tileWidth, &tileHeight, &layout.levels, &round) != EXR_ERR_SUCCESS ||
        exr_get_level_sizes(file, part, 0, 0, &levelWidth, &levelHeight) != EXR_ERR_SUCCESS || tileWidth == 0 ||
        tileHeight == 0 || tileWidth > INT32_MAX / 16 || tileHeight > INT32_MAX / 16 || levelWidth != width ||
        levelHeight != height)
      Damaged("the tiles of " + PartText(file, part) + " do not cover its picture");
    // Rounded up: a width of 1000 in tiles 64 wide gives 16 columns, the last one 40 pixels wide.
    const std::int64_t tilesX = (width + tileWidth - 1) / tileWidth, tilesY = (height + tileHeight - 1) / tileHeight;
    layout.tiled = true;
    // The product is formed in 64 bits before it is narrowed to the chunk count.
    if (tilesX * tilesY > INT32_MAX) Damaged("it claims too many tiles");
    layout.tileWidth = int(tileWidth), layout.tileHeight = int(tileHeight), layout.tilesX = int(tilesX),
    layout.tilesY = int(tilesY);
    layout.chunks = int(tilesX * tilesY);
  } else {
    int32_t rows = 0;
    if (exr_get_scanlines_per_chunk(file, part, &rows) != EXR_ERR_SUCCESS || rows <= 0)
      Damaged("the header of " + PartText(file, part) + " cannot be read");
    layout.rowsPerChunk = rows;
    // Rounded up: 1080 rows in chunks of 16 give 68 chunks, the last one 8 rows high.
    layout.chunks = int((height + rows - 1) / rows);
  }

  const ChannelChoice& choice = picked.choice;
  // Alpha takes no part in `half`, since it is always decoded to float.
  for (int c : {choice.red, choice.green, choice.blue, choice.alpha}) {
    if (c < 0) continue;
    const exr_attr_chlist_entry_t& entry = picked.channels->entries[c];
    // Only luminance/chroma pictures may have subsampled channels; any other picture needs every
    // chosen channel at full resolution.
    if (!choice.Chroma() && (entry.x_sampling != 1 || entry.y_sampling != 1))
      throw ImageFileError("the channel " + Printable(ChannelName(*picked.channels, c)) +
                           " is subsampled, which only luminance/chroma pictures may be");
    if (c != choice.alpha && entry.pixel_type != EXR_PIXEL_HALF) layout.half = false;
  }
  layout.withAlpha = choice.alpha >= 0;
  return layout;
}

// The header's attributes that describe the picture, in the general file
// library's names (which also name its own attributes in files it writes).
void ReadMetadata(exr_const_context_t file, int part, ImageMetadata& metadata) {
  // Maps OpenEXR's standard attribute names to the general file library's names; other names are
  // kept as they are.
  static const char* const kStandard[][2] = {{"owner", "Copyright"},  {"comments", "ImageDescription"},
                                             {"capDate", "DateTime"}, {"expTime", "ExposureTime"},
                                             {"aperture", "FNumber"}, {"isoSpeed", "Exif:ISOSpeedRatings"}};
  int32_t count = 0;
  if (exr_get_attribute_count(file, part, &count) != EXR_ERR_SUCCESS) return;
  for (int32_t i = 0; i < count; ++i) {
    const exr_attribute_t* attribute = nullptr;
    if (exr_get_attribute_by_index(file, part, EXR_ATTR_LIST_FILE_ORDER, i, &attribute) != EXR_ERR_SUCCESS ||
        !attribute || !attribute->name)
      continue;
    // Each item starts as text and changes type only for numeric attributes.
    MetadataItem item{attribute->name, 's', {}, {}};
    for (const auto& standard : kStandard)
      if (item.name == standard[0]) item.name = standard[1];
    // Attributes whose name CarriedMetadata rejects are dropped before their value is looked at.
    if (!CarriedMetadata(item.name)) continue;
    switch (attribute->type) {
      case EXR_ATTR_STRING:
        if (!attribute->string || !attribute->string->str) continue;
        // Copies exactly the stored length, a negative length counting as none.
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
        // A rational with a zero denominator is skipped rather than divided.
        if (!attribute->rational || !attribute->rational->denom) continue;
        item.type = 'f', item.numbers = {double(attribute->rational->num) / attribute->rational->denom};
        break;
      case EXR_ATTR_FLOAT_VECTOR:
        // Vectors of more than 64 floats are skipped.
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

// The primaries and white of the samples, and the white the viewer adapts to.
DeclaredColour ExrColour(exr_const_context_t file, int part) {
  // An attribute that is absent or cannot be read leaves its field at the DeclaredColour default.
  DeclaredColour colour;
  exr_attr_chromaticities_t c{};
  if (exr_attr_get_chromaticities(file, part, "chromaticities", &c) == EXR_ERR_SUCCESS)
    colour.chromaticities = {c.red_x, c.red_y, c.green_x, c.green_y, c.blue_x, c.blue_y, c.white_x, c.white_y};
  exr_attr_v2f_t neutral{};
  if (exr_attr_get_v2f(file, part, "adoptedNeutral", &neutral) == EXR_ERR_SUCCESS)
    colour.adoptedNeutral = {neutral.x, neutral.y};
  return colour;
}

// Where decoded samples go: the sink's planes, or planes of floats held here
// when rows must go through the sink (another depth, a colour conversion).
struct Targets {
  // Each colour plane holds width × height samples, ColourBytes() bytes apiece.
  unsigned char* colour[3] = {};  // grey: the luminance goes to the first, copied to the others at the end
  float* alpha = nullptr;
  bool half = false;  // half-float colour samples, else floats
  int width = 0;
  // Null for planes held here, so no progress is reported while they fill.
  RowSink* sink = nullptr;  // told of what is decoded when the planes are its own
  int ColourBytes() const { return half ? 2 : 4; }
  void Decoded(std::uint64_t pixels) const {
    if (sink) sink->PixelsDecoded(pixels);
  }
};

// OpenEXR holds colour multiplied by alpha; the operators take the colour of
// the surface.
void Unpremultiply(const Targets& targets, std::uint64_t pixels) {
  // Without alpha nothing is divided.
  if (!targets.alpha) return;
  // One pass over the alpha; colour is touched only where it divides.
  for (std::uint64_t i = 0; i < pixels; ++i) {
    const float a = targets.alpha[i];
    if (!DividesColour(a)) continue;
    for (int k = 0; k < 3; ++k) {
      if (targets.half) {
        auto* plane = reinterpret_cast<Imath::half*>(targets.colour[k]);
        // A half sample is divided in float and rounded back to half on storing.
        plane[i] = float(plane[i]) / a;
      } else {
        reinterpret_cast<float*>(targets.colour[k])[i] /= a;
      }
    }
  }
}

// One thread's decoder, over chunks of the full-resolution level.
class ChunkWorker {
 public:
  // Keeps references, so the layout, choice and targets must outlive the worker.
  ChunkWorker(exr_const_context_t file, const Layout& layout, const Picked& picked, const Targets& targets)
      : file_(file), layout_(layout), picked_(picked), targets_(targets) {}
  ~ChunkWorker() {
    // The pipeline exists only once a chunk has been initialised.
    if (started_) exr_decoding_destroy(file_, &decoder_);
  }
  ChunkWorker(const ChunkWorker&) = delete;
  ChunkWorker& operator=(const ChunkWorker&) = delete;

  // What went wrong, or success.
  exr_result_t Decode(int chunk) {
    exr_chunk_info_t info{};
    // Scanline chunks always span the full width.
    int x = 0, y = 0, width = layout_.width, height = 0;
    exr_result_t result;
    if (layout_.tiled) {
      // Tiles are numbered row by row: with 16 columns, chunk 37 is tile (5, 2).
      const int tileX = chunk % layout_.tilesX, tileY = chunk / layout_.tilesX;
      x = tileX * layout_.tileWidth, y = tileY * layout_.tileHeight;
      // Edge tiles are clipped to the picture: in a width of 1000, tile column 15 starts at x 960
      // and is 40 wide.
      width = std::min(layout_.tileWidth, layout_.width - x), height = std::min(layout_.tileHeight, layout_.height - y);
      result = exr_read_tile_chunk_info(file_, layout_.part, tileX, tileY, 0, 0, &info);
    } else {
      y = chunk * layout_.rowsPerChunk;
      height = std::min(layout_.rowsPerChunk, layout_.height - y);
      // Scanline chunks are found by absolute row, the data window's top plus the row in the
      // picture.
      result = exr_read_scanline_chunk_info(file_, layout_.part, layout_.top + y, &info);
      // A chunk that does not start at the row asked for counts as a damaged chunk leader.
      if (result == EXR_ERR_SUCCESS && info.start_y != layout_.top + y) return EXR_ERR_BAD_CHUNK_LEADER;
    }
    if (result != EXR_ERR_SUCCESS) return result;
    // A chunk whose size differs from what the layout expects would write outside its place in the
    // planes, so it counts as damaged.
    if (info.width != width || info.height != height) return EXR_ERR_BAD_CHUNK_LEADER;
    // The first chunk builds the pipeline; later chunks update it.
    result = started_ ? exr_decoding_update(file_, layout_.part, &info, &decoder_)
                      : exr_decoding_initialize(file_, layout_.part, &info, &decoder_);
    if (result != EXR_ERR_SUCCESS) return result;
    started_ = true;
    // The destinations are set before the routines are chosen, since the choice depends on the
    // output types set in Point.
    for (int c = 0; c < decoder_.channel_count; ++c) Point(decoder_.channels[c], x, y);
    result = exr_decoding_choose_default_routines(file_, layout_.part, &decoder_);
    if (result == EXR_ERR_SUCCESS) result = exr_decoding_run(file_, layout_.part, &decoder_);
    // Progress is reported only for chunks decoded in full.
    if (result == EXR_ERR_SUCCESS) targets_.Decoded(std::uint64_t(width) * height);
    return result;
  }

 private:
  // The chunk's samples of a chosen channel go to their place in its plane; the others nowhere.
  void Point(exr_coding_channel_info_t& channel, int x, int y) {
    channel.decode_to_ptr = nullptr;
    const exr_attr_chlist_t& list = *picked_.channels;
    int index = -1;
    // The pipeline's channel is matched by name to its index in the header's list, which is what
    // the choice holds.
    for (int c = 0; c < list.num_channels && index < 0; ++c)
      if (list.entries[c].name.str && channel.channel_name &&
          std::strcmp(list.entries[c].name.str, channel.channel_name) == 0)
        index = c;
    const ChannelChoice& choice = picked_.choice;
    // The offset of the chunk's top-left pixel in a plane: y 64, x 960 in a width of 1000 gives
    // 64,960.
    const size_t at = size_t(y) * targets_.width + x;
    // Alpha always goes to float, whatever its stored type.
    if (index >= 0 && index == choice.alpha) {
      channel.decode_to_ptr = reinterpret_cast<uint8_t*>(targets_.alpha + at);
      channel.user_pixel_stride = sizeof(float);
      channel.user_line_stride = targets_.width * int(sizeof(float));
      channel.user_data_type = EXR_PIXEL_FLOAT;
      channel.user_bytes_per_element = sizeof(float);
      return;
    }
    const int plane = index < 0               ? -1
                      : index == choice.red   ? 0
                      : index == choice.green ? 1
                      : index == choice.blue  ? 2
                                              : -1;
    if (plane < 0) return;
    const int bytes = targets_.ColourBytes();
    channel.decode_to_ptr = targets_.colour[plane] + at * bytes;
    channel.user_pixel_stride = bytes;
    channel.user_line_stride = targets_.width * bytes;
    channel.user_data_type = targets_.half ? EXR_PIXEL_HALF : EXR_PIXEL_FLOAT;
    channel.user_bytes_per_element = static_cast<int16_t>(bytes);
  }

  exr_const_context_t file_;
  const Layout& layout_;
  const Picked& picked_;
  const Targets& targets_;
  exr_decode_pipeline_t decoder_{};  // all zero, as the library's initializer makes it
  bool started_ = false;
};

// Every chunk, shared out to `threads` threads as they become free.
void DecodeChunks(exr_const_context_t file, const Layout& layout, const Picked& picked, const Targets& targets,
                  int threads) {
  // Each thread takes the next chunk number from `next`, so no chunk is decoded twice.
  std::atomic<int> next{0};
  std::atomic<int> failedChunk{-1};
  std::atomic<exr_result_t> failure{EXR_ERR_SUCCESS};
  const auto work = [&] {
    try {
      ChunkWorker worker(file, layout, picked, targets);
      // Every thread stops once any thread has recorded a failure; numbers taken beyond the last
      // chunk end the loop.
      for (int chunk = next++; chunk < layout.chunks && failedChunk < 0; chunk = next++)
        if (const exr_result_t result = worker.Decode(chunk); result != EXR_ERR_SUCCESS) {
          failure = result;
          failedChunk = chunk;
        }
    } catch (const std::bad_alloc&) {
      failure = EXR_ERR_OUT_OF_MEMORY;
      failedChunk = 0;
    }
  };
  std::vector<std::thread> helpers;
  helpers.reserve(size_t(threads));
  // Makes up to threads − 1 helpers, since the calling thread also works; when a thread cannot be
  // made, decoding goes on with those made so far.
  for (int t = 1; t < threads; ++t) try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {  // fewer threads then
      break;
    }
  work();
  for (auto& helper : helpers) helper.join();
  // Checked only after every helper has been joined, so no thread still writes to the planes.
  if (failedChunk >= 0) {
    if (failure == EXR_ERR_OUT_OF_MEMORY) throw std::bad_alloc();
    // For example "damaged OpenEXR file: tile 12 of part 0: " followed by the library's message
    // for the failure, lowered.
    Damaged(std::string(layout.tiled ? "tile " : "chunk ") + std::to_string(failedChunk.load()) + " of " +
            PartText(file, layout.part) + ": " + Lower(exr_get_default_error_message(failure)));
  }
}

// Through the library's older decoder, whose thread pool shares out the chunks;
// it writes into the planes as well. It also takes PIZ tiles: the chunk
// decoder builds its Huffman tables anew for every chunk, and 64 × 64 tiles
// of a 24 MP picture took it 1.4 s against the older decoder's 0.8 s (0.45 s
// for the same picture in scanlines).
void DecodeClassic(const std::string& path, const Layout& layout, const Picked& picked, const Targets& targets,
                   int threads) {
  try {
    // The library's global pool is only ever raised, never lowered.
    if (Imf::globalThreadCount() < threads) Imf::setGlobalThreadCount(threads);
    // Opens the file a second time by path, apart from the C context.
    Imf::MultiPartInputFile file(path.c_str(), threads);
    // The slices are addressed by absolute pixel coordinates, so the data window's origin maps to
    // the start of each plane.
    const Imath::V2i origin(layout.left, layout.top);
    Imf::FrameBuffer frame;
    const ChannelChoice& choice = picked.choice;
    const Imf::PixelType colourType = targets.half ? Imf::HALF : Imf::FLOAT;
    const int bytes = targets.ColourBytes();
    const auto name = [&](int c) { return ChannelName(*picked.channels, c); };
    // A grey picture has one slice, its luminance channel (held as red) going to the first plane.
    for (int k = 0; k < (choice.Grey() ? 1 : 3); ++k)
      frame.insert(name(k == 0   ? choice.red
                        : k == 1 ? choice.green
                                 : choice.blue),
                   Imf::Slice::Make(colourType, targets.colour[k], origin, std::int64_t(layout.width),
                                    std::int64_t(layout.height), size_t(bytes), size_t(layout.width) * bytes));
    if (choice.alpha >= 0)
      frame.insert(name(choice.alpha),
                   Imf::Slice::Make(Imf::FLOAT, targets.alpha, origin, std::int64_t(layout.width),
                                    std::int64_t(layout.height), sizeof(float), size_t(layout.width) * sizeof(float)));
    // In bands wide enough to keep the pool busy, so progress can be told.
    if (layout.tiled) {
      Imf::TiledInputPart in(file, layout.part);
      in.setFrameBuffer(frame);
      // One row of tiles per call, for progress after each row.
      for (int tileY = 0; tileY < in.numYTiles(0); ++tileY) {
        in.readTiles(0, in.numXTiles(0) - 1, tileY, tileY, 0, 0);
        targets.Decoded(std::uint64_t(layout.width) *
                        std::min(layout.tileHeight, layout.height - tileY * layout.tileHeight));
      }
    } else {
      Imf::InputPart in(file, layout.part);
      in.setFrameBuffer(frame);
      // At least a sixteenth of the picture, and 64 rows per thread: 4000 rows with 8 threads give
      // bands of 512, so eight bands.
      const int band = std::max(layout.height / 16, 64 * threads);
      for (int top = 0; top < layout.height; top += band) {
        const int rows = std::min(band, layout.height - top);
        in.readPixels(layout.top + top, layout.top + top + rows - 1);
        targets.Decoded(std::uint64_t(layout.width) * rows);
      }
    }
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    Damaged(OneLine(e.what(), path));
  }
}

// Luminance and chroma, the chroma at a quarter of the pixels: the library's
// RGBA interface rebuilds the colour, band by band.
void DecodeLuminanceChroma(const std::string& path, const Layout& layout, const Picked& picked, const Targets& targets,
                           int threads) {
  try {
    if (Imf::globalThreadCount() < threads) Imf::setGlobalThreadCount(threads);
    // The RGBA interface reads the chosen layer and rebuilds RGB from luminance and chroma.
    Imf::RgbaInputFile file(path.c_str(), picked.choice.layer, threads);
    const Imath::Box2i window = file.dataWindow();
    // The RGBA interface's window must be the same as the header's, since the planes were sized
    // from the header.
    if (window.min.x != layout.left || window.min.y != layout.top || window.max.x - window.min.x + 1 != layout.width ||
        window.max.y - window.min.y + 1 != layout.height)
      Damaged("its luminance/chroma picture does not match its header");
    // One buffer of up to 64 rows is reused for every band.
    const int band = std::min(layout.height, 64);
    std::vector<Imf::Rgba> pixels(size_t(layout.width) * band);
    for (int top = 0; top < layout.height; top += band) {
      const int rows = std::min(band, layout.height - top);
      // The pointer is shifted back so pixel (left, band top) lands on pixels[0]: left 10, row 128
      // and width 100 shift it back by 12,810 pixels.
      file.setFrameBuffer(pixels.data() - layout.left - std::int64_t(layout.top + top) * layout.width, 1,
                          size_t(layout.width));
      file.readPixels(layout.top + top, layout.top + top + rows - 1);
      for (int j = 0; j < rows; ++j)
        for (int x = 0; x < layout.width; ++x) {
          const Imf::Rgba& p = pixels[size_t(j) * layout.width + x];
          const size_t at = size_t(top + j) * layout.width + x;
          const Imath::half rgb[3] = {p.r, p.g, p.b};
          // All three planes are filled here, so the grey copy after decoding is not needed.
          for (int k = 0; k < 3; ++k) {
            if (targets.half)
              reinterpret_cast<Imath::half*>(targets.colour[k])[at] = rgb[k];
            else
              reinterpret_cast<float*>(targets.colour[k])[at] = rgb[k];
          }
          if (targets.alpha) targets.alpha[at] = p.a;
        }
      targets.Decoded(std::uint64_t(layout.width) * rows);
    }
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const ImageFileError&) {
    throw;
  } catch (const std::exception& e) {
    Damaged(OneLine(e.what(), path));
  }
}

// What -v says of the picture taken.
std::string TakenText(exr_const_context_t file, int parts, const Layout& layout, const Picked& picked) {
  const ChannelChoice& choice = picked.choice;
  std::vector<std::string> channels;
  // Each distinct channel name is listed once, the chroma channels included.
  for (int c : {choice.red, choice.green, choice.blue, choice.ry, choice.by, choice.alpha})
    if (c >= 0 && std::find(channels.begin(), channels.end(), ChannelName(*picked.channels, c)) == channels.end())
      channels.push_back(ChannelName(*picked.channels, c));
  std::string text = parts > 1 ? PartText(file, layout.part) + " of " + std::to_string(parts) + ", " : "";
  text += choice.layer.empty() ? "the unnamed layer" : "layer \"" + Printable(choice.layer) + "\"";
  text += " (" + JoinedList(channels, "") + "), ";
  if (layout.tiled)
    text += "tiles of " + std::to_string(layout.tileWidth) + " × " + std::to_string(layout.tileHeight) +
            (layout.levels == EXR_TILE_MIPMAP_LEVELS   ? " with mip-maps (the full-resolution level)"
             : layout.levels == EXR_TILE_RIPMAP_LEVELS ? " with rip-maps (the full-resolution level)"
                                                       : "");
  else
    text += "scanlines";
  return text + ", " + CompressionName(layout.compression);
}

}  // namespace

// True when any part of the file, not only the one to be read, uses DWA or B44 compression; false
// when the file cannot be opened.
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

// Returns NotOpened only when the library cannot open the file; every other failure throws.
ExrRead DecodeExr(const std::string& path, const PictureChoice& choice, std::uint64_t budget, RowSink& sink) {
  const ExrFile file(path);
  if (!file.Context()) return ExrRead::NotOpened;
  int parts = 0;
  // The result is not checked here; Pick reads the count again and fails on a damaged file.
  exr_get_count(file.Context(), &parts);
  const Picked picked = Pick(file.Context(), choice);
  const Layout layout = ReadLayout(file.Context(), picked);
  const bool chroma = picked.choice.Chroma();
  if (chroma && parts > 1)
    throw ImageFileError("luminance/chroma pictures are read from one-part files only; this is " +
                         PartText(file.Context(), layout.part) + " of " + std::to_string(parts));
  // Rows stay half only when every colour channel is half and the sink keeps half samples.
  const bool halfRows = layout.half && sink.KeepsHalf();
  // Between 1 and 8 threads, and no more than there are chunks: 16 cores and 3 chunks give 3; a
  // hardware count of 0 gives 1.
  const int threads = static_cast<int>(
      std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, std::min<unsigned>(8, unsigned(layout.chunks))));

  // What the decoders hold besides the sink: a chunk of every channel in
  // each thread (compressed and not), and planes of floats when the rows go
  // through the sink.
  const std::uint64_t pixels = std::uint64_t(layout.width) * layout.height;
  // Counts every channel of the part, not only the chosen ones, since the decoder reads whole
  // chunks.
  std::uint64_t chunkBytes = 0;
  for (int c = 0; c < picked.channels->num_channels; ++c)
    chunkBytes += picked.channels->entries[c].pixel_type == EXR_PIXEL_HALF ? 2 : 4;
  // Four half channels in 64 × 64 tiles give 8 × 4096 = 32,768 bytes a chunk.
  chunkBytes *= layout.tiled ? std::uint64_t(layout.tileWidth) * layout.tileHeight
                             : std::uint64_t(layout.width) * std::min(layout.rowsPerChunk, layout.height);
  // Doubled for the compressed and decompressed copy, and counted for at least two threads.
  const std::uint64_t held = 2 * chunkBytes * std::uint64_t(std::max(threads, 2));
  sink.colour = ExrColour(file.Context(), layout.part);
  // Three float planes are added to the estimate unless the sink keeps half samples.
  sink.CheckMemory(layout.width, layout.height, true, 32, halfRows, layout.withAlpha,
                   held + (sink.KeepsHalf() ? 0 : pixels * 3 * sizeof(float)), budget);
  // Start comes before the sink's alpha and planes are taken below.
  sink.Start(layout.width, layout.height, true, 32, layout.withAlpha, halfRows);
  sink.frame = layout.frame;
  ReadMetadata(file.Context(), layout.part, sink.metadata);
  sink.taken = TakenText(file.Context(), parts, layout, picked);
  // The note is set only when no layer was asked for but Pick had to take a named one.
  if (!picked.choice.layer.empty() && choice.layer.empty())
    sink.note = "took the colour of layer \"" + Printable(picked.choice.layer) + "\"" +
                (parts > 1 ? " of " + PartText(file.Context(), layout.part) : std::string()) +
                "; the file has no default RGB";

  Targets targets;
  targets.width = layout.width;
  targets.alpha = layout.withAlpha ? sink.alpha.data() : nullptr;
  std::vector<float> own;  // planes of floats when the sink takes rows
  // With the sink's own planes, samples keep the sink's half setting and progress goes to the
  // sink; otherwise three float planes follow one another in `own`, with no progress told.
  if (sink.DirectPlanes(targets.colour)) {
    targets.half = halfRows;
    targets.sink = &sink;
  } else {
    own.resize(pixels * 3);
    for (int k = 0; k < 3; ++k) targets.colour[k] = reinterpret_cast<unsigned char*>(own.data() + pixels * k);
  }

  // Luminance/chroma goes first, whatever its compression; DWA, B44 and PIZ tiles go to the older
  // decoder, and all else to the chunk decoder.
  if (chroma)
    DecodeLuminanceChroma(path, layout, picked, targets, threads);
  else if (NeedsClassicDecoder(layout.compression) || (layout.tiled && layout.compression == EXR_COMPRESSION_PIZ))
    DecodeClassic(path, layout, picked, targets, threads);
  else
    DecodeChunks(file.Context(), layout, picked, targets, threads);

  // The decoders fill only the first plane for grey, so it is copied to the other two before
  // dividing by alpha.
  if (picked.choice.Grey() && !chroma)
    for (int k = 1; k < 3; ++k) std::memcpy(targets.colour[k], targets.colour[0], pixels * targets.ColourBytes());
  Unpremultiply(targets, pixels);
  if (layout.withAlpha) sink.AlphaFilled();
  // Planes held here are interleaved into RGB rows, pixel x of plane k going to row[3x + k], and
  // given to the sink from the top row down.
  if (!own.empty()) {
    std::vector<float> row(size_t(layout.width) * 3);
    for (int y = 0; y < layout.height; ++y) {
      for (int k = 0; k < 3; ++k) {
        const float* plane = own.data() + pixels * k + size_t(y) * layout.width;
        for (int x = 0; x < layout.width; ++x) row[3 * size_t(x) + k] = plane[x];
      }
      sink.Put(y, row.data(), nullptr);
    }
  }
  return ExrRead::Decoded;
}

}  // namespace orvhost
