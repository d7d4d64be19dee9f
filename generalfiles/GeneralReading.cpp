// Reading a picture file of any format the general file library knows into
// three channels (and alpha), whatever its layout, colour model or
// orientation, or refusing it in one line.
#include <Imath/half.h>
#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>

#include "files/ChannelChoice.h"
#include "files/ColourSpaces.h"
#include "files/Decoding.h"
#include "files/ExrReading.h"
#include "files/FileFormats.h"
#include "files/ImageFiles.h"
#include "generalfiles/FileHeader.h"
#include "generalfiles/GeneralFormats.h"
#include "hostlayer/SampleCodes.h"

namespace orvhost {
namespace {

using OIIO::ImageInput;
using OIIO::TypeDesc;

std::string Damaged(const std::string& kind, const std::string& detail) {
  return "damaged or unsupported " + kind + " file" + (detail.empty() ? "" : ": " + detail);
}

// A Radiance header may leave out its FORMAT line (RGBE is then meant); the
// reader insists on one, and refuses XYZE, whose samples are laid out alike
// (their colour is declared apart, RadianceHeaderColour).
std::optional<std::string> RadianceWithFormatLine(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto headerEnd = bytes.find("\n\n");
  const auto firstLineEnd = bytes.find('\n');
  if (bytes.compare(0, 2, "#?") != 0 || headerEnd == std::string::npos) return std::nullopt;
  const std::string xyze = "\nFORMAT=32-bit_rle_xyze\n";
  if (const auto at = bytes.substr(0, headerEnd + 1).find(xyze); at != std::string::npos)
    return bytes.replace(at, xyze.size(), "\nFORMAT=32-bit_rle_rgbe\n");
  if (bytes.substr(0, headerEnd).find("\nFORMAT=") != std::string::npos) return std::nullopt;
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

// Named channels (OpenEXR): the default layer's RGB or Y, else the first
// layer with R, G and B. Files of other formats name theirs by position.
std::optional<ChannelChoice> ChooseChannels(const FileHeader& header, bool named) {
  if (named) {
    std::optional<ChannelChoice> choice = ChooseDefaultLayer(header.channelnames);
    if (choice && choice->Chroma()) throw ImageFileError(Damaged("OpenEXR", "its luminance/chroma cannot be read"));
    return choice;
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

// The largest code of an integer sample type (1 for floats).
template <class T>
constexpr unsigned Max() {
  return std::is_floating_point<T>::value ? 1u : unsigned(std::numeric_limits<T>::max());
}

// Copies the chosen channels of `width` pixels into a row of three values
// (code values as stored, or floats) and alpha (0 … 1); `pixel(x)` points at
// the first read channel of pixel x.
template <class T, class Locate>
void BuildRow(int width, Locate pixel, int first, const ChannelChoice& choice, float* rgb, float* alpha) {
  const int r = choice.red - first, g = choice.green - first, b = choice.blue - first, a = choice.alpha - first;
  for (int x = 0; x < width; ++x, rgb += 3) {
    const T* p = pixel(x);
    rgb[0] = p[r];
    rgb[1] = p[g];
    rgb[2] = p[b];
    if (alpha) alpha[x] = std::is_floating_point<T>::value ? float(p[a]) : UnitFromCode16(p[a] * (65535 / Max<T>()));
  }
}

// The attributes that describe the picture, as numbers or text; blobs (maker notes) stay behind.
void TakeMetadata(const FileHeader& header, ImageMetadata& metadata) {
  for (const OIIO::ParamValue& value : header.extra_attribs) {
    const std::string name = value.name().string();
    const TypeDesc type = value.type();
    const int count = value.nvalues() * static_cast<int>(type.numelements());
    if (!CarriedMetadata(name)) continue;
    MetadataItem item{name, 's', {}, {}};
    if (type == TypeDesc::STRING) {
      item.text = value.get_string();
    } else if (type.vecsemantics == TypeDesc::RATIONAL && type.basetype == TypeDesc::INT32 && type.aggregate == 2) {
      item.type = 'f';
      const auto* pairs = static_cast<const std::int32_t*>(value.data());
      for (int i = 0; i < count; ++i)
        item.numbers.push_back(pairs[2 * i + 1] ? double(pairs[2 * i]) / pairs[2 * i + 1] : 0.0);
    } else if (type.basetype == TypeDesc::FLOAT || type.basetype == TypeDesc::DOUBLE ||
               type.basetype == TypeDesc::HALF) {
      item.type = 'f';
      for (int i = 0; i < count * int(type.aggregate); ++i) {
        if (type.basetype == TypeDesc::FLOAT)
          item.numbers.push_back(static_cast<const float*>(value.data())[i]);
        else if (type.basetype == TypeDesc::DOUBLE)
          item.numbers.push_back(static_cast<const double*>(value.data())[i]);
        else
          item.numbers.push_back(static_cast<const Imath::half*>(value.data())[i]);
      }
    } else if (type.basetype >= TypeDesc::UINT8 && type.basetype <= TypeDesc::INT64 && type.aggregate == 1 &&
               type.arraylen <= 8) {
      item.type = 'i';
      std::vector<float> values(static_cast<size_t>(count));
      if (!OIIO::convert_type(TypeDesc(TypeDesc::BASETYPE(type.basetype)), value.data(), TypeDesc::FLOAT, values.data(),
                              count))
        continue;
      item.numbers.assign(values.begin(), values.end());
    } else {
      continue;
    }
    metadata.push_back(std::move(item));
  }
}

// Why a file does not open: the reader its first bytes name says it best.
[[noreturn]] void ExplainOpenFailure(const std::string& path, const std::string& general) {
  const std::string start = ReadStart(path, 16);
  if (start.empty()) throw ImageFileError("the file is empty");
  const FileFormat* announced = FormatAnnouncedBy(start);
  if (!announced) throw ImageFileError("not a picture in a format this program reads");
  std::string detail;
  if (auto reader = ImageInput::create(announced->type)) {
    FileHeader header;
    if (!reader->open(path, header)) detail = OneLine(reader->geterror(), path);
  }
  if (detail.empty() || detail.find("could not find a format reader") != std::string::npos)
    detail = OneLine(general, path);
  if (detail.find("could not find a format reader") != std::string::npos) detail.clear();
  throw ImageFileError(Damaged(announced->kind, detail));
}

// An embedded ICC profile, PNG's colour chunks, a Radiance header's primaries, or OpenEXR's chromaticities.
DeclaredColour DeclaredIn(const std::string& path, const ImageInput& in, const FileHeader& header) {
  DeclaredColour colour;
  if (const OIIO::ParamValue* icc = header.find_attribute("ICCProfile");
      icc && icc->type().basetype == TypeDesc::UINT8) {
    const auto* bytes = static_cast<const unsigned char*>(icc->data());
    colour.icc.assign(bytes, bytes + icc->type().basevalues() * icc->nvalues());
    return colour;
  }
  if (std::strcmp(in.format_name(), "png") == 0) return PngChunksColour(path);
  if (std::strcmp(in.format_name(), "hdr") == 0) return RadianceHeaderColour(path);  // the reader skips it
  const auto floats = [&](const char* name, size_t count) -> const float* {
    const OIIO::ParamValue* value = header.find_attribute(name);
    return value && value->type().basetype == TypeDesc::FLOAT && value->type().basevalues() * value->nvalues() == count
               ? static_cast<const float*>(value->data())
               : nullptr;
  };
  if (const float* c = floats("chromaticities", 8))
    colour.chromaticities = std::array<float, 8>{c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]};
  if (const float* n = floats("adoptedNeutral", 2)) colour.adoptedNeutral = std::array<float, 2>{n[0], n[1]};
  return colour;
}

}  // namespace

void GeneralDecode(const std::string& path, std::uint64_t budget, RowSink& sink) {
  const FileFormat* announced = FormatAnnouncedBy(ReadStart(path, 4));
  const bool exr = announced && std::strcmp(announced->type, "openexr") == 0;
  // The newer OpenEXR decoder refuses damaged files cleanly, but fails some compressions.
  OIIO::attribute("openexr:core", exr && ExrNeedsClassicDecoder(path) ? 0 : 1);
  FileHeader config;
  config.attribute("oiio:UnassociatedAlpha", 1);  // alpha is carried as stored
  std::unique_ptr<OIIO::Filesystem::IOMemReader> memory;
  std::string patched;
  auto in = ImageInput::open(path, &config);
  if (!in) {
    const std::string general = OIIO::geterror();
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
  const int bits = isFloat ? 32 : header.format.size() == 1 ? 8 : 16;
  // 8-bit files are taken as stored: widening them in the library took a third
  // of the time a 24 MP JPEG needs to open.
  const TypeDesc readType = halfRows    ? TypeDesc::HALF
                            : isFloat   ? TypeDesc::FLOAT
                            : bits == 8 ? TypeDesc::UINT8
                                        : TypeDesc::UINT16;
  int orientation = header.get_int_attribute("Orientation", 1);
  if (orientation < 1 || orientation > 8) orientation = 1;
  const Orienter orient{orientation, header.width, header.height};
  const int width = orient.Swaps() ? header.height : header.width;
  const int height = orient.Swaps() ? header.width : header.height;
  const bool withAlpha = choice->alpha >= 0;
  const size_t pixelBytes = count * readType.size();
  // Upright scanline files are read in bands of 8 MiB at most; others whole.
  const bool banded = orientation == 1 && header.tile_width == 0;
  sink.CheckMemory(width, height, isFloat, bits, halfRows, withAlpha,
                   banded ? std::uint64_t(8) << 20 : std::uint64_t(header.width) * header.height * pixelBytes, budget);

  if (!choice->layer.empty() || subimage > 0) {
    sink.note = "took the colour of layer \"" + choice->layer + "\"";
    if (subimage > 0)
      sink.note +=
          " of part " + std::to_string(subimage) + " (" + std::string(header.get_string_attribute("name")) + ")";
    sink.note += "; the file has no default RGB";
  }
  sink.colour = DeclaredIn(path, *in, header);
  // Asked to keep alpha as stored, the library marks the files that store it straight.
  sink.premultiplied = withAlpha && header.get_int_attribute("oiio:UnassociatedAlpha", 0) == 0;
  sink.Start(width, height, isFloat, bits, withAlpha, halfRows);
  if (orientation == 1 && header.full_width > 0 && header.full_height > 0 &&
      (header.x != header.full_x || header.y != header.full_y || header.width != header.full_width ||
       header.height != header.full_height))
    sink.frame = {header.full_width,        header.full_height, header.x - header.full_x,
                  header.y - header.full_y, header.full_x,      header.full_y};
  TakeMetadata(header, sink.metadata);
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
          rgb.data(), withAlpha ? alpha.data() : nullptr);
    else if (bits == 8)
      BuildRow<std::uint8_t>(
          width, [&](int x) { return raw + locate(x) * pixelBytes; }, first, *choice, rgb.data(),
          withAlpha ? alpha.data() : nullptr);
    else
      BuildRow<std::uint16_t>(
          width, [&](int x) { return reinterpret_cast<const std::uint16_t*>(raw + locate(x) * pixelBytes); }, first,
          *choice, rgb.data(), withAlpha ? alpha.data() : nullptr);
    sink.Put(y, rgb.data(), withAlpha ? alpha.data() : nullptr);
  };

  if (banded) {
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

}  // namespace orvhost
