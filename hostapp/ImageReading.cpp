// Reading a picture file into three channels (and alpha), whatever its
// format, layout, colour model or orientation, or refusing it in one line.
#include <OpenEXR/ImfArray.h>
#include <OpenEXR/ImfRgbaFile.h>
#include <OpenEXR/openexr.h>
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

#include "hostapp/ImageFiles.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace orvhost {
namespace {

namespace fs = std::filesystem;
using OIIO::ImageInput;
using OIIO::ImageSpec;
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
  const auto begins = [&](const char* magic, size_t n) { return start.size() >= n && start.compare(0, n, magic, n) == 0; };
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
void RefuseForeignColourModel(const ImageInput& in, const ImageSpec& spec) {
  if (std::strcmp(in.format_name(), "tiff") != 0) return;
  switch (spec.get_int_attribute("tiff:PhotometricInterpretation", 2)) {
    case 8:
    case 9:
    case 10:
      throw ImageFileError("CIELab colour is not supported; save the picture as RGB");
    case 32844:
    case 32845:
      throw ImageFileError("LogLuv colour is not supported; save the picture as RGB or as a float TIFF");
    case 5:
      if (Lower(std::string(spec.get_string_attribute("tiff:ColorSpace"))) != "cmyk")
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

std::optional<ChannelChoice> ChooseInLayer(const ImageSpec& spec, const std::string& layer, bool greyAllowed) {
  ChannelChoice choice;
  choice.layer = layer;
  int grey = -1;
  for (int c = 0; c < spec.nchannels; ++c) {
    const std::string& name = spec.channelnames[c];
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
std::optional<ChannelChoice> ChooseChannels(const ImageSpec& spec, bool named) {
  if (auto choice = ChooseInLayer(spec, "", true)) return choice;
  if (named) {
    for (const std::string& channel : spec.channelnames)
      if (auto choice = ChooseInLayer(spec, LayerOf(channel), false)) return choice;
    return std::nullopt;
  }
  ChannelChoice choice;
  if (spec.nchannels >= 3) {
    choice.red = 0, choice.green = 1, choice.blue = 2;
    if (spec.alpha_channel >= 3) choice.alpha = spec.alpha_channel;
  } else if (spec.nchannels >= 1) {
    choice.red = choice.green = choice.blue = 0;
    if (spec.nchannels == 2) choice.alpha = 1;
  } else {
    return std::nullopt;
  }
  return choice;
}

std::string ChannelList(const ImageSpec& spec) {
  std::string list;
  for (int c = 0; c < spec.nchannels && c < 12; ++c) list += (c ? ", " : "") + spec.channelnames[c];
  if (spec.nchannels > 12) list += ", ...";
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

void CheckBudget(std::uint64_t width, std::uint64_t height, std::uint64_t bytesPerPixel, std::uint64_t budget) {
  const long double need = static_cast<long double>(width) * height * bytesPerPixel;
  if (need > budget)
    throw ImageFileError("the image (" + std::to_string(width) + " × " + std::to_string(height) + " pixels) needs " +
                         Size(static_cast<std::uint64_t>(std::min<long double>(need, 1e19L))) +
                         ", more than the memory budget of " + Size(budget) +
                         " (raise it with --memory-budget)");
}

// Source position of display pixel (x, y) for an orientation code 1 … 8
// (stored width w, height h; codes 5 … 8 swap width and height).
struct Orienter {
  int code, w, h;
  void Source(int x, int y, int& sx, int& sy) const {
    switch (code) {
      case 2: sx = w - 1 - x, sy = y; break;
      case 3: sx = w - 1 - x, sy = h - 1 - y; break;
      case 4: sx = x, sy = h - 1 - y; break;
      case 5: sx = y, sy = x; break;
      case 6: sx = y, sy = h - 1 - x; break;
      case 7: sx = w - 1 - y, sy = h - 1 - x; break;
      case 8: sx = w - 1 - y, sy = x; break;
      default: sx = x, sy = y;
    }
  }
  bool Swaps() const { return code >= 5 && code <= 8; }
};

// An alpha that hides nothing carries nothing, and one that hides everything
// is a mistake of the file (the picture would vanish): neither goes out.
void SettleAlpha(bool opaque, bool invisible, DecodedImage& image) {
  if (image.alpha.empty()) return;
  if (invisible) image.note += std::string(image.note.empty() ? "" : "; ") + "its alpha is zero everywhere, which would hide the whole picture; alpha left out";
  if (opaque || invisible) image.alpha.clear();
}

// Copies the chosen channels of `raw` (pixels of `stride` samples from the
// channel `first`) into the decoded image, turned upright.
template <class T>
void Extract(const T* raw, int stride, int first, const ChannelChoice& choice, const Orienter& orient, float scale,
             DecodedImage& image) {
  const int width = image.width, height = image.height;
  image.rgb.resize(size_t(width) * height * 3);
  const bool withAlpha = choice.alpha >= 0;
  if (withAlpha) image.alpha.resize(size_t(width) * height);
  const int r = choice.red - first, g = choice.green - first, b = choice.blue - first, a = choice.alpha - first;
  bool opaque = true, invisible = true;
  float* out = image.rgb.data();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x, out += 3) {
      int sx, sy;
      orient.Source(x, y, sx, sy);
      const T* p = raw + (size_t(sy) * orient.w + sx) * stride;
      out[0] = p[r] * scale;
      out[1] = p[g] * scale;
      out[2] = p[b] * scale;
      if (withAlpha) {
        const float alpha = std::is_floating_point<T>::value ? float(p[a]) : p[a] / 65535.0f;
        image.alpha[size_t(y) * width + x] = alpha;
        opaque = opaque && alpha == 1.0f;
        invisible = invisible && alpha == 0.0f;
      }
    }
  SettleAlpha(opaque, invisible, image);
}

#if defined(__SANITIZE_ADDRESS__)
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
          if (const auto colon = line.find("error: "); colon != std::string::npos && colon < 16) line.erase(0, colon + 7);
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
DecodedImage DecodeLuminanceChroma(const std::string& path, std::uint64_t budget) {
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
    DecodedImage image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.isFloat = true;
    image.bits = 32;
    image.rgb.resize(size_t(width) * height * 3);
    if (file.channels() & Imf::WRITE_A) image.alpha.resize(size_t(width) * height);
    bool opaque = true, invisible = true;
    for (std::int64_t y = 0; y < height; ++y)
      for (std::int64_t x = 0; x < width; ++x) {
        const Imf::Rgba& p = pixels[y][x];
        const size_t i = size_t(y) * width + x;
        image.rgb[3 * i] = p.r, image.rgb[3 * i + 1] = p.g, image.rgb[3 * i + 2] = p.b;
        if (!image.alpha.empty()) {
          image.alpha[i] = p.a;
          opaque = opaque && p.a == 1.0f;
          invisible = invisible && p.a == 0.0f;
        }
      }
    SettleAlpha(opaque, invisible, image);
    return image;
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
    ImageSpec spec;
    if (!reader->open(path, spec)) detail = OneLine(reader->geterror(), path);
  }
  if (detail.empty() || detail.find("could not find a format reader") != std::string::npos)
    detail = OneLine(general, path);
  if (detail.find("could not find a format reader") != std::string::npos) detail.clear();
  throw ImageFileError(Damaged(signature->kind, detail));
}

DecodedImage Decode(const std::string& path, std::uint64_t budget) {
  OIIO::attribute("openexr:core", 1);
  ImageSpec config;
  config.attribute("oiio:UnassociatedAlpha", 1);  // alpha is carried as stored
  std::unique_ptr<OIIO::Filesystem::IOMemReader> memory;
  std::string patched;
  auto in = ImageInput::open(path, &config);
  if (!in) {
    const std::string general = OIIO::geterror();
    if (general.find("Subsampled channels") != std::string::npos) return DecodeLuminanceChroma(path, budget);
    if (auto fixed = RadianceWithFormatLine(path)) {
      patched = std::move(*fixed);
      memory = std::make_unique<OIIO::Filesystem::IOMemReader>(patched.data(), patched.size());
      in = ImageInput::create("hdr");
      ImageSpec opened;
      if (in && !(in->set_ioproxy(memory.get()) && in->open(path, opened, config))) in.reset();
      OIIO::geterror();
    }
    if (!in) ExplainOpenFailure(path, general);
  }

  // The first part of a multi-part file that holds colour; its first layer with colour.
  const bool named = std::strcmp(in->format_name(), "openexr") == 0;
  std::optional<ChannelChoice> choice;
  int subimage = 0;
  for (;; ++subimage) {
    if (subimage > 0 && (!named || !in->seek_subimage(subimage, 0))) {
      subimage = 0;
      in->seek_subimage(0, 0);
      break;
    }
    if ((choice = ChooseChannels(in->spec(), named))) break;
  }
  const ImageSpec spec = in->spec();
  if (!choice)
    throw ImageFileError("no colour channels (R, G, B or Y) in the file; it holds " + ChannelList(spec));
  if (spec.deep) throw ImageFileError("deep images (a varying number of samples per pixel) are not supported");
  RefuseForeignColourModel(*in, spec);
  if (spec.width <= 0 || spec.height <= 0) throw ImageFileError("the image has no pixels");

  const bool isFloat = spec.format.is_floating_point();
  const int first = choice->Lowest();
  const int count = choice->Highest() - first + 1;
  const TypeDesc readType = isFloat ? TypeDesc::FLOAT : TypeDesc::UINT16;
  CheckBudget(spec.width, spec.height, count * readType.size() + 4 * sizeof(float), budget);

  DecodedImage image;
  image.isFloat = isFloat;
  image.bits = isFloat ? 32 : spec.format.size() == 1 ? 8 : 16;
  if (!choice->layer.empty() || subimage > 0) {
    image.note = "took the colour of layer \"" + choice->layer + "\"";
    if (subimage > 0) image.note += " of part " + std::to_string(subimage) + " (" + std::string(spec.get_string_attribute("name")) + ")";
    image.note += "; the file has no default RGB";
  }

  // Uninitialised on purpose: a damaged file that ends early touches little of it.
  const size_t samples = size_t(spec.width) * spec.height * count;
  std::unique_ptr<unsigned char[]> raw(new unsigned char[samples * readType.size()]);
  if (!in->read_image(subimage, 0, first, first + count, readType, raw.get()) || in->has_error()) {
    const std::string detail = OneLine(in->geterror(), path);
    throw ImageFileError("damaged file" + (detail.empty() ? std::string() : ": " + detail));
  }
  in->close();

  int orientation = spec.get_int_attribute("Orientation", 1);
  if (orientation < 1 || orientation > 8) orientation = 1;
  const Orienter orient{orientation, spec.width, spec.height};
  image.width = orient.Swaps() ? spec.height : spec.width;
  image.height = orient.Swaps() ? spec.width : spec.height;
  if (isFloat) {
    Extract(reinterpret_cast<const float*>(raw.get()), count, first, *choice, orient, 1.0f, image);
  } else {
    // Integer samples keep their code values: 0 … 255 for 8-bit files, else 0 … 65535.
    const float scale = image.bits == 8 ? 1.0f / 257.0f : 1.0f;
    Extract(reinterpret_cast<const std::uint16_t*>(raw.get()), count, first, *choice, orient, scale, image);
  }
  return image;
}

}  // namespace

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

DecodedImage DecodeImageFile(const std::string& path, std::uint64_t memoryBudget) {
  std::error_code error;
  if (path.empty()) throw ImageFileError("no file name given");
  if (!fs::exists(path, error)) throw ImageFileError("no such file");
  if (fs::is_directory(path, error)) throw ImageFileError("is a folder, not an image");
  if (::access(path.c_str(), R_OK) != 0) throw ImageFileError(ErrorText(errno));
  StderrCapture capture;
  [[maybe_unused]] DecoderLeaksIgnored leaks;
  try {
    DecodedImage image = Decode(path, memoryBudget);
    if (const std::string complaint = capture.Complaint(); !complaint.empty())
      throw ImageFileError("damaged file: " + complaint);
    return image;
  } catch (const std::bad_alloc&) {
    throw ImageFileError("damaged file (it asks for more memory than an image of its kind can need)");
  } catch (const ImageFileError&) {
    throw;
  } catch (const std::exception& e) {
    throw ImageFileError("damaged file: " + OneLine(e.what(), path));
  }
}

}  // namespace orvhost
