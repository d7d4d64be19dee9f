// Reading a picture file into three channels (and alpha), whatever its
// format, layout, colour model or orientation, or refusing it in one line.
#include <Imath/half.h>
#include <OpenEXR/ImfArray.h>
#include <OpenEXR/ImfRgbaFile.h>
#include <OpenEXR/openexr.h>
#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

#include "hostapp/ExrScanlineReading.h"
#include "hostapp/FileHeader.h"
#include "hostapp/ImageFiles.h"
#include "hostapp/RowSink.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace orvhost {
namespace {

namespace fs = std::filesystem;
using OIIO::ImageInput;
using OIIO::TypeDesc;

// Text from a damaged file (names of its channels and attributes) made fit for a terminal.
std::string Printable(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) c = '?';
  if (text.size() > 160) text = text.substr(0, 157) + "...";
  return text;
}

// One line of a library message, without the file's name or error codes.
std::string OneLine(std::string text, const std::string& path) {
  for (const std::string& name : {"\"" + path + "\"", path}) {
    for (auto at = text.find(name); !name.empty() && at != std::string::npos; at = text.find(name))
      text.erase(at, name.size());
  }
  if (const auto end = text.find_first_of("\r\n"); end != std::string::npos) text.resize(end);
  if (text.rfind("EXR Error (): ", 0) == 0) text.erase(0, 14);
  if (text.rfind("EXR_ERR_", 0) == 0) text.erase(0, text.find(' ') == std::string::npos ? 0 : text.find(' ') + 1);
  const auto isTrim = [](char c) { return c == ' ' || c == '.' || c == ':' || c == '\t'; };
  while (!text.empty() && isTrim(text.back())) text.pop_back();
  while (!text.empty() && isTrim(text.front())) text.erase(text.begin());
  return Printable(text);
}

std::string Damaged(const std::string& kind, const std::string& detail) {
  return "damaged or unsupported " + kind + " file" + (detail.empty() ? "" : ": " + detail);
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string ReadStart(const std::string& path, size_t count) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(count, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(count));
  bytes.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return bytes;
}

// The format the first bytes announce: OpenImageIO's reader name and the name users know.
struct Signature {
  const char* reader;
  const char* kind;
};
std::optional<Signature> SignatureOf(const std::string& start) {
  const auto begins = [&](const char* magic, size_t n) {
    return start.size() >= n && start.compare(0, n, magic, n) == 0;
  };
  if (begins("\x76\x2f\x31\x01", 4)) return Signature{"openexr", "OpenEXR"};
  if (begins("\x89PNG", 4)) return Signature{"png", "PNG"};
  if (begins("II*\0", 4) || begins("MM\0*", 4) || begins("II+\0", 4) || begins("MM\0+", 4))
    return Signature{"tiff", "TIFF"};
  if (begins("\xff\xd8\xff", 3)) return Signature{"jpeg", "JPEG"};
  if (begins("#?", 2)) return Signature{"hdr", "Radiance"};
  if (start.size() >= 2 && start[0] == 'P' && std::strchr("1234567Ff", start[1])) return Signature{"pnm", "PNM"};
  return std::nullopt;
}

// A Radiance header may leave out its FORMAT line (RGBE is then meant); the reader insists on one.
std::optional<std::string> RadianceWithFormatLine(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto headerEnd = bytes.find("\n\n");
  const auto firstLineEnd = bytes.find('\n');
  if (bytes.compare(0, 2, "#?") != 0 || headerEnd == std::string::npos ||
      bytes.substr(0, headerEnd).find("\nFORMAT=") != std::string::npos)
    return std::nullopt;
  bytes.insert(firstLineEnd + 1, "FORMAT=32-bit_rle_rgbe\n");
  return bytes;
}

// Colour models that come out of the reader as something other than RGB or grey.
void RefuseForeignColourModel(const ImageInput& in, const FileHeader& header) {
  if (std::strcmp(in.format_name(), "tiff") != 0) return;
  switch (header.get_int_attribute("tiff:PhotometricInterpretation", 2)) {
    case 8:
    case 9:
    case 10:
      throw ImageFileError("CIELab colour is not supported; save the picture as RGB");
    case 32844:
    case 32845:
      throw ImageFileError("LogLuv colour is not supported; save the picture as RGB or as a float TIFF");
    case 5:
      if (Lower(std::string(header.get_string_attribute("tiff:ColorSpace"))) != "cmyk")
        throw ImageFileError("separated colour other than CMYK is not supported; save the picture as RGB");
      break;
    default:
      break;
  }
}

// Where the colour (and alpha) is among the file's channels.
struct ChannelChoice {
  int red = -1, green = -1, blue = -1, alpha = -1;  // grey: all three the same channel
  std::string layer;
  int Lowest() const { return std::min({red, green, blue, alpha < 0 ? red : alpha}); }
  int Highest() const { return std::max({red, green, blue, alpha}); }
};

std::string LayerOf(const std::string& channel) {
  const auto dot = channel.rfind('.');
  return dot == std::string::npos ? std::string() : channel.substr(0, dot);
}
std::string SuffixOf(const std::string& channel) {
  const auto dot = channel.rfind('.');
  return Lower(dot == std::string::npos ? channel : channel.substr(dot + 1));
}

std::optional<ChannelChoice> ChooseInLayer(const FileHeader& header, const std::string& layer, bool greyAllowed) {
  ChannelChoice choice;
  choice.layer = layer;
  int grey = -1;
  for (int c = 0; c < header.nchannels; ++c) {
    const std::string& name = header.channelnames[c];
    if (LayerOf(name) != layer) continue;
    const std::string suffix = SuffixOf(name);
    if (suffix == "r" || suffix == "red") choice.red = c;
    if (suffix == "g" || suffix == "green") choice.green = c;
    if (suffix == "b" || suffix == "blue") choice.blue = c;
    if (suffix == "y") grey = c;
    if (suffix == "a" || suffix == "alpha") choice.alpha = c;
  }
  if (choice.red >= 0 && choice.green >= 0 && choice.blue >= 0) return choice;
  if (greyAllowed && grey >= 0) {
    choice.red = choice.green = choice.blue = grey;
    return choice;
  }
  return std::nullopt;
}

// Named channels: the default layer's RGB or Y, else the first layer with R, G and B.
// Files of other formats name theirs by position.
std::optional<ChannelChoice> ChooseChannels(const FileHeader& header, bool named) {
  if (auto choice = ChooseInLayer(header, "", true)) return choice;
  if (named) {
    for (const std::string& channel : header.channelnames)
      if (auto choice = ChooseInLayer(header, LayerOf(channel), false)) return choice;
    return std::nullopt;
  }
  ChannelChoice choice;
  if (header.nchannels >= 3) {
    choice.red = 0, choice.green = 1, choice.blue = 2;
    if (header.alpha_channel >= 3) choice.alpha = header.alpha_channel;
  } else if (header.nchannels >= 1) {
    choice.red = choice.green = choice.blue = 0;
    if (header.nchannels == 2) choice.alpha = 1;
  } else {
    return std::nullopt;
  }
  return choice;
}

std::string ChannelList(const FileHeader& header) {
  std::string list;
  for (int c = 0; c < header.nchannels && c < 12; ++c) list += (c ? ", " : "") + header.channelnames[c];
  if (header.nchannels > 12) list += ", ...";
  return list.empty() ? "none" : Printable(list);
}

std::string Size(std::uint64_t bytes) {
  char text[32];
  if (bytes >= (std::uint64_t(1) << 30))
    std::snprintf(text, sizeof text, "%.1f GiB", bytes / double(std::uint64_t(1) << 30));
  else
    std::snprintf(text, sizeof text, "%.0f MiB", std::ceil(bytes / double(1 << 20)));
  return text;
}

// Source position of display pixel (x, y) for an orientation code 1 … 8
// (stored width w, height h; codes 5 … 8 swap width and height).
struct Orienter {
  int code, w, h;
  void Source(int x, int y, int& sx, int& sy) const {
    switch (code) {
      case 2:
        sx = w - 1 - x, sy = y;
        break;
      case 3:
        sx = w - 1 - x, sy = h - 1 - y;
        break;
      case 4:
        sx = x, sy = h - 1 - y;
        break;
      case 5:
        sx = y, sy = x;
        break;
      case 6:
        sx = y, sy = h - 1 - x;
        break;
      case 7:
        sx = w - 1 - y, sy = h - 1 - x;
        break;
      case 8:
        sx = w - 1 - y, sy = x;
        break;
      default:
        sx = x, sy = y;
    }
  }
  bool Swaps() const { return code >= 5 && code <= 8; }
};

// Copies the chosen channels of `width` pixels into a row of three values
// (and alpha); `pixel(x)` points at the first read channel of pixel x.
template <class T, class Locate>
void BuildRow(int width, Locate pixel, int first, const ChannelChoice& choice, float scale, float* rgb, float* alpha) {
  const int r = choice.red - first, g = choice.green - first, b = choice.blue - first, a = choice.alpha - first;
  for (int x = 0; x < width; ++x, rgb += 3) {
    const T* p = pixel(x);
    rgb[0] = p[r] * scale;
    rgb[1] = p[g] * scale;
    rgb[2] = p[b] * scale;
    if (alpha) alpha[x] = std::is_floating_point<T>::value ? float(p[a]) : p[a] / 65535.0f;
  }
}

#if defined(__SANITIZE_ADDRESS__)
// For every program that decodes files (orvelline, its tests): a damaged file
// may ask the decoder for absurd amounts of memory, so the allocation fails as
// it does without the sanitizer and the file is refused; and OpenImageIO's
// OpenEXR reader frees a byte buffer from new[] with delete (harmless for bytes).
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1:alloc_dealloc_mismatch=0"; }

// The PNG library leaves a damaged file with longjmp, past destructors inside
// OpenImageIO: what that leaks is not ours to report.
struct DecoderLeaksIgnored {
  DecoderLeaksIgnored() { __lsan_disable(); }
  ~DecoderLeaksIgnored() { __lsan_enable(); }
};
#else
struct DecoderLeaksIgnored {};
#endif

// Some decoder libraries print their complaints on stderr (and carry on with
// partial pixels): while a file is decoded they go to memory instead, and a
// complaint of damage refuses the file.
class StderrCapture {
 public:
  StderrCapture() {
    std::fflush(stderr);
    log_ = ::memfd_create("orvelline-decoder", MFD_CLOEXEC);
    saved_ = log_ >= 0 ? ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0) : -1;
    if (saved_ >= 0) ::dup2(log_, STDERR_FILENO);
  }
  ~StderrCapture() {
    Restore();
    if (log_ >= 0) ::close(log_);
  }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  /// The first line that says the data is damaged, without the library's prefix.
  std::string Complaint() {
    Restore();
    std::string text;
    char buffer[4096];
    for (off_t at = 0;;) {
      const ssize_t n = log_ >= 0 ? ::pread(log_, buffer, sizeof buffer, at) : 0;
      if (n <= 0 || text.size() > 65536) break;
      text.append(buffer, static_cast<size_t>(n));
      at += n;
    }
    for (size_t start = 0; start < text.size();) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      start = end + 1;
      if (Lower(line).find("warning") != std::string::npos) continue;
      for (const char* sign : {"Premature end", "Read error", "read error", "Corrupt", "truncated", "Error", "error"})
        if (line.find(sign) != std::string::npos) {
          if (const auto colon = line.find("error: "); colon != std::string::npos && colon < 16)
            line.erase(0, colon + 7);
          return Printable(line);
        }
    }
    return {};
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
  }
  int log_ = -1;
  int saved_ = -1;
};

// OpenImageIO does not read subsampled (luminance/chroma) OpenEXR files;
// OpenEXR's RGBA interface rebuilds their colour.
void DecodeLuminanceChroma(const std::string& path, std::uint64_t budget, RowSink& sink) {
  exr_context_initializer_t init = EXR_DEFAULT_CONTEXT_INITIALIZER;
  init.error_handler_fn = [](exr_const_context_t, exr_result_t, const char*) {};
  exr_context_t context = nullptr;
  exr_attr_box2i_t window{};
  const bool headerRead = exr_start_read(&context, path.c_str(), &init) == EXR_ERR_SUCCESS &&
                          exr_get_data_window(context, 0, &window) == EXR_ERR_SUCCESS;
  exr_finish(&context);
  if (!headerRead) throw ImageFileError(Damaged("OpenEXR", "its header cannot be read"));
  const std::int64_t width = std::int64_t(window.max.x) - window.min.x + 1;
  const std::int64_t height = std::int64_t(window.max.y) - window.min.y + 1;
  if (width <= 0 || height <= 0) throw ImageFileError("the image has no pixels");
  CheckBudget(width, height, sizeof(Imf::Rgba) + 4 * sizeof(float), budget);  // the file's pixels and ours
  try {
    Imf::RgbaInputFile file(path.c_str());
    Imf::Array2D<Imf::Rgba> pixels(height, width);
    file.setFrameBuffer(&pixels[0][0] - window.min.x - std::int64_t(window.min.y) * width, 1, width);
    file.readPixels(window.min.y, window.max.y);
    const bool withAlpha = file.channels() & Imf::WRITE_A;
    sink.Start(static_cast<int>(width), static_cast<int>(height), true, 32, withAlpha);
    std::vector<float> rgb(size_t(width) * 3), alpha(withAlpha ? width : 0);
    for (std::int64_t y = 0; y < height; ++y) {
      for (std::int64_t x = 0; x < width; ++x) {
        const Imf::Rgba& p = pixels[y][x];
        rgb[3 * x] = p.r, rgb[3 * x + 1] = p.g, rgb[3 * x + 2] = p.b;
        if (withAlpha) alpha[x] = p.a;
      }
      sink.Put(static_cast<int>(y), rgb.data(), withAlpha ? alpha.data() : nullptr);
    }
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    throw ImageFileError(Damaged("OpenEXR", OneLine(e.what(), path)));
  }
}

// Why a file does not open: the reader its first bytes name says it best.
[[noreturn]] void ExplainOpenFailure(const std::string& path, const std::string& general) {
  const std::string start = ReadStart(path, 16);
  if (start.empty()) throw ImageFileError("the file is empty");
  const auto signature = SignatureOf(start);
  if (!signature) throw ImageFileError("not a picture in a format this program reads");
  std::string detail;
  if (auto reader = ImageInput::create(signature->reader)) {
    FileHeader header;
    if (!reader->open(path, header)) detail = OneLine(reader->geterror(), path);
  }
  if (detail.empty() || detail.find("could not find a format reader") != std::string::npos)
    detail = OneLine(general, path);
  if (detail.find("could not find a format reader") != std::string::npos) detail.clear();
  throw ImageFileError(Damaged(signature->kind, detail));
}

void Decode(const std::string& path, std::uint64_t budget, RowSink& sink) {
  const auto signature = SignatureOf(ReadStart(path, 4));
  const bool exr = signature && std::strcmp(signature->reader, "openexr") == 0;
  if (exr && DecodeExrScanlines(path, budget, sink)) return;
  // The newer OpenEXR decoder refuses damaged files cleanly, but also every DWA file.
  OIIO::attribute("openexr:core", exr && ExrHasDwaParts(path) ? 0 : 1);
  FileHeader config;
  config.attribute("oiio:UnassociatedAlpha", 1);  // alpha is carried as stored
  std::unique_ptr<OIIO::Filesystem::IOMemReader> memory;
  std::string patched;
  auto in = ImageInput::open(path, &config);
  if (!in) {
    const std::string general = OIIO::geterror();
    if (general.find("Subsampled channels") != std::string::npos) return DecodeLuminanceChroma(path, budget, sink);
    if (auto fixed = RadianceWithFormatLine(path)) {
      patched = std::move(*fixed);
      memory = std::make_unique<OIIO::Filesystem::IOMemReader>(patched.data(), patched.size());
      in = ImageInput::create("hdr");
      FileHeader opened;
      if (in && !(in->set_ioproxy(memory.get()) && in->open(path, opened, config))) in.reset();
      OIIO::geterror();
    }
    if (!in) ExplainOpenFailure(path, general);
  }

  // The first part of a multi-part file that holds colour; its first layer with colour.
  const bool named = std::strcmp(in->format_name(), "openexr") == 0;
  FileHeader header;
  int subimage = 0;
  in->seek_subimage(subimage, 0, header);
  std::optional<ChannelChoice> choice = ChooseChannels(header, named);
  while (!choice && named && in->seek_subimage(subimage + 1, 0, header)) {
    ++subimage;
    choice = ChooseChannels(header, named);
  }
  if (!choice) {
    // Nothing with colour: the errors below speak of the first part.
    subimage = 0;
    in->seek_subimage(subimage, 0, header);
  }
  if (!choice) throw ImageFileError("no colour channels (R, G, B or Y) in the file; it holds " + ChannelList(header));
  if (header.deep) throw ImageFileError("deep images (a varying number of samples per pixel) are not supported");
  RefuseForeignColourModel(*in, header);
  if (header.width <= 0 || header.height <= 0) throw ImageFileError("the image has no pixels");

  const bool isFloat = header.format.is_floating_point();
  const int first = choice->Lowest();
  const int count = choice->Highest() - first + 1;
  // Half-float channels go to a sink that keeps them as they are stored.
  bool halfRows = isFloat && sink.KeepsHalf();
  for (int c = first; c < first + count && halfRows; ++c) halfRows = header.channelformat(c) == TypeDesc::HALF;
  const TypeDesc readType = halfRows ? TypeDesc::HALF : isFloat ? TypeDesc::FLOAT : TypeDesc::UINT16;
  CheckBudget(header.width, header.height, count * readType.size() + 4 * sizeof(float), budget);

  const int bits = isFloat ? 32 : header.format.size() == 1 ? 8 : 16;
  if (!choice->layer.empty() || subimage > 0) {
    sink.note = "took the colour of layer \"" + choice->layer + "\"";
    if (subimage > 0)
      sink.note +=
          " of part " + std::to_string(subimage) + " (" + std::string(header.get_string_attribute("name")) + ")";
    sink.note += "; the file has no default RGB";
  }
  int orientation = header.get_int_attribute("Orientation", 1);
  if (orientation < 1 || orientation > 8) orientation = 1;
  const Orienter orient{orientation, header.width, header.height};
  const int width = orient.Swaps() ? header.height : header.width;
  const int height = orient.Swaps() ? header.width : header.height;
  const bool withAlpha = choice->alpha >= 0;
  sink.Start(width, height, isFloat, bits, withAlpha, halfRows);
  // Integer samples keep their code values: 0 … 255 for 8-bit files, else 0 … 65535.
  const float scale = isFloat || bits == 16 ? 1.0f : 1.0f / 257.0f;
  const size_t pixelBytes = count * readType.size();
  std::vector<float> rgb(size_t(width) * 3), alpha(withAlpha ? width : 0);
  std::vector<Imath::half> halfRgb(halfRows ? size_t(width) * 3 : 0);
  auto fail = [&] {
    const std::string detail = OneLine(in->geterror(), path);
    throw ImageFileError("damaged file" + (detail.empty() ? std::string() : ": " + detail));
  };
  auto emit = [&](int y, const unsigned char* raw, auto locate) {
    if (halfRows) {
      const int r = choice->red - first, g = choice->green - first, b = choice->blue - first, a = choice->alpha - first;
      for (int x = 0; x < width; ++x) {
        const auto* p = reinterpret_cast<const Imath::half*>(raw + locate(x) * pixelBytes);
        halfRgb[3 * size_t(x)] = p[r], halfRgb[3 * size_t(x) + 1] = p[g], halfRgb[3 * size_t(x) + 2] = p[b];
        if (withAlpha) alpha[x] = p[a];
      }
      return sink.PutHalf(y, halfRgb.data(), withAlpha ? alpha.data() : nullptr);
    }
    if (isFloat)
      BuildRow<float>(
          width, [&](int x) { return reinterpret_cast<const float*>(raw + locate(x) * pixelBytes); }, first, *choice,
          scale, rgb.data(), withAlpha ? alpha.data() : nullptr);
    else
      BuildRow<std::uint16_t>(
          width, [&](int x) { return reinterpret_cast<const std::uint16_t*>(raw + locate(x) * pixelBytes); }, first,
          *choice, scale, rgb.data(), withAlpha ? alpha.data() : nullptr);
    sink.Put(y, rgb.data(), withAlpha ? alpha.data() : nullptr);
  };

  if (orientation == 1 && header.tile_width == 0) {
    // Upright scanline files are read a band of rows at a time (the decoder's
    // threads share each band): no full-size copy besides the result.
    const int rows = static_cast<int>(std::clamp<size_t>((size_t(8) << 20) / (size_t(width) * pixelBytes), 16, 1024));
    std::unique_ptr<unsigned char[]> band(new unsigned char[size_t(rows) * width * pixelBytes]);
    for (int top = 0; top < height; top += rows) {
      const int n = std::min(rows, height - top);
      if (!in->read_scanlines(subimage, 0, header.y + top, header.y + top + n, 0, first, first + count, readType,
                              band.get()))
        fail();
      for (int j = 0; j < n; ++j)
        emit(top + j, band.get() + size_t(j) * width * pixelBytes, [](int x) { return size_t(x); });
    }
  } else {
    // Uninitialised on purpose: a damaged file that ends early touches little of it.
    std::unique_ptr<unsigned char[]> raw(new unsigned char[size_t(header.width) * header.height * pixelBytes]);
    if (!in->read_image(subimage, 0, first, first + count, readType, raw.get())) fail();
    for (int y = 0; y < height; ++y)
      emit(y, raw.get(), [&](int x) {
        int sx, sy;
        orient.Source(x, y, sx, sy);
        return size_t(sy) * header.width + sx;
      });
  }
  if (in->has_error()) fail();
  in->close();
}

}  // namespace

void CheckBudget(std::uint64_t width, std::uint64_t height, std::uint64_t bytesPerPixel, std::uint64_t budget) {
  const long double need = static_cast<long double>(width) * height * bytesPerPixel;
  if (need > budget)
    throw ImageFileError("the image (" + std::to_string(width) + " × " + std::to_string(height) + " pixels) needs " +
                         Size(static_cast<std::uint64_t>(std::min<long double>(need, 1e19L))) +
                         ", more than the memory budget of " + Size(budget) + " (raise it with --memory-budget)");
}

std::uint64_t ParseMemorySize(const std::string& text) {
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return 0;
  size_t used = 0;
  double value = 0;
  try {
    value = std::stod(text, &used);
  } catch (const std::exception&) {
    return 0;
  }
  const std::string unit = Lower(text.substr(used));
  double factor = 0;
  if (unit.empty() || unit == "m" || unit == "mb" || unit == "mib") factor = 1 << 20;
  if (unit == "g" || unit == "gb" || unit == "gib") factor = double(1 << 30);
  if (unit == "t" || unit == "tb" || unit == "tib") factor = double(std::uint64_t(1) << 40);
  const double bytes = value * factor;
  return bytes >= 1 && bytes < 1.8e19 ? static_cast<std::uint64_t>(bytes) : 0;
}

namespace {

// Runs the decoder into a sink with every check and one-line message.
void DecodeInto(const std::string& path, std::uint64_t memoryBudget, RowSink& sink) {
  std::error_code error;
  if (path.empty()) throw ImageFileError("no file name given");
  if (!fs::exists(path, error)) throw ImageFileError("no such file");
  if (fs::is_directory(path, error)) throw ImageFileError("is a folder, not an image");
  if (::access(path.c_str(), R_OK) != 0) throw ImageFileError(ErrorText(errno));
  StderrCapture capture;
  [[maybe_unused]] DecoderLeaksIgnored leaks;
  try {
    Decode(path, memoryBudget, sink);
    if (const std::string complaint = capture.Complaint(); !complaint.empty())
      throw ImageFileError("damaged file: " + complaint);
    sink.Finish();
  } catch (const std::bad_alloc&) {
    throw ImageFileError("damaged file (it asks for more memory than an image of its kind can need)");
  } catch (const ImageFileError&) {
    throw;
  } catch (const std::exception& e) {
    throw ImageFileError("damaged file: " + OneLine(e.what(), path));
  }
}

// Rows gathered into a decoded image.
class ImageSink : public RowSink {
 public:
  DecodedImage image;

 private:
  void Begin() override {
    image.width = width_, image.height = height_, image.isFloat = isFloat_, image.bits = bits_;
    image.rgb.resize(size_t(width_) * height_ * 3);
  }
  void PutColour(int y, const float* rgb) override {
    std::copy(rgb, rgb + size_t(width_) * 3, image.rgb.data() + size_t(y) * width_ * 3);
  }
};

// Rows converted straight into a document's planes.
class DocumentSink : public RowSink {
 public:
  explicit DocumentSink(int depth) : depth_(depth) {}
  Document document;

 private:
  bool KeepsHalf() const override { return depth_ == 0 || depth_ == 32; }
  void Begin() override { document = Document(width_, height_, depth_ ? depth_ : isFloat_ ? 32 : bits_, halfRows_); }
  void PutColour(int y, const float* rgb) override { PutDocumentRow(document, y, rgb, isFloat_, bits_); }
  void PutHalfColour(int y, const Imath::half* rgb) override {
    for (int k = 0; k < 3; ++k) {
      auto* out = reinterpret_cast<Imath::half*>(document.Sample(k, 0, y));
      for (int x = 0; x < width_; ++x) out[x] = rgb[3 * size_t(x) + k];
    }
  }
  int depth_;
};

}  // namespace

DecodedImage DecodeImageFile(const std::string& path, std::uint64_t memoryBudget) {
  ImageSink sink;
  DecodeInto(path, memoryBudget, sink);
  sink.image.alpha = std::move(sink.alpha);
  sink.image.note = std::move(sink.note);
  return std::move(sink.image);
}

DecodedDocument DecodeDocument(const std::string& path, int depth, std::uint64_t memoryBudget) {
  DocumentSink sink(depth);
  DecodeInto(path, memoryBudget, sink);
  return {std::move(sink.document), std::move(sink.alpha), std::move(sink.note)};
}

}  // namespace orvhost
