// Writing image files of every format besides PNG through the general file library.
#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>

#include <memory>
#include <string>
#include <vector>

#include "files/ColourSpaces.h"
#include "files/ExifBlock.h"
#include "files/FileFormats.h"
#include "files/ImageFiles.h"
#include "generalfiles/FileHeader.h"
#include "generalfiles/GeneralFormats.h"

namespace orvhost {
namespace {

using OIIO::ImageOutput;
using OIIO::TypeDesc;

std::string FirstLine(std::string text) {
  if (const auto end = text.find_first_of("\r\n"); end != std::string::npos) text.resize(end);
  return text.empty() ? "the encoder failed" : text;
}

// The sink as the library's writers see it.
class SinkProxy : public OIIO::Filesystem::IOProxy {
 public:
  SinkProxy(ByteSink& sink, const std::string& name) : IOProxy(name, Write), sink_(sink) {}
  const char* proxytype() const override { return "sink"; }
  size_t write(const void* data, size_t size) override {
    const size_t n = pwrite(data, size, m_pos);
    m_pos += static_cast<int64_t>(n);
    return n;
  }
  size_t pwrite(const void* data, size_t size, int64_t offset) override {
    return offset < 0 ? 0 : sink_.WriteAt(data, size, static_cast<std::uint64_t>(offset));
  }
  size_t read(void* data, size_t size) override {
    const size_t n = pread(data, size, m_pos);
    m_pos += static_cast<int64_t>(n);
    return n;
  }
  size_t pread(void* data, size_t size, int64_t offset) override {
    return offset < 0 ? 0 : sink_.ReadAt(data, size, static_cast<std::uint64_t>(offset));
  }
  size_t size() const override { return static_cast<size_t>(sink_.Size()); }

 private:
  ByteSink& sink_;
};

// The TIFF writer puts these into an Exif directory, which it can only link
// by reading its first directory back, and a sink proxy is written only:
// the file would be left damaged. They are added after it (ExifBlock).
bool InExifDirectory(const std::string& name) {
  return name.rfind("Exif:", 0) == 0 || name.rfind("GPS:", 0) == 0 || name == "ExposureTime" || name == "FNumber";
}

// The writers keep of an attribute what their format holds.
void PutMetadata(const MetadataItem& item, FileHeader& header) {
  const int count = static_cast<int>(item.numbers.size());
  if (item.type == 's') {
    header.attribute(item.name, item.text);
  } else if (item.type == 'i' && count > 0) {
    std::vector<int> values(item.numbers.begin(), item.numbers.end());
    header.attribute(item.name, count == 1 ? TypeDesc(TypeDesc::INT) : TypeDesc(TypeDesc::INT, count), values.data());
  } else if (item.type == 'f' && count > 0) {
    std::vector<float> values(item.numbers.begin(), item.numbers.end());
    header.attribute(item.name, count == 1 ? TypeDesc(TypeDesc::FLOAT) : TypeDesc(TypeDesc::FLOAT, count),
                     values.data());
  }
}

// A file of any format the library writes, through the sink.
class GeneralWriter : public BandWriter {
 public:
  GeneralWriter(int width, int height, int channels, int sampleBytes, const OutputFormat& format, ByteSink& sink,
                const std::string& name)
      : type_(sampleBytes == 4   ? TypeDesc::FLOAT
              : sampleBytes == 2 ? TypeDesc::UINT16
                                 : TypeDesc::UINT8),
        sink_(sink),
        proxy_(sink, name),
        out_(ImageOutput::create(format.fileType)) {
    if (!out_) throw ImageFileError("cannot write: no encoder for " + format.fileType);
    FileHeader header(width, height, channels, type_);
    if (channels == 4) header.alpha_channel = 3;
    const FileFormat* file = FormatOfType(format.fileType);
    // OpenEXR keeps the frame as its display window; other formats get it drawn (ImageWriting).
    if (format.frame.Framed() && format.fileType == "openexr") {
      const PictureFrame& frame = format.frame;
      header.full_x = frame.originX, header.full_y = frame.originY;
      header.full_width = frame.width, header.full_height = frame.height;
      header.x = frame.originX + frame.left, header.y = frame.originY + frame.top;
    }
    top_ = header.y;
    // Integer files are sRGB-encoded unless another space was asked for; said where the format has a place for it.
    const OutputColour& colour = format.colour ? *format.colour : *SrgbOutput();
    if (file && file->srgbTag && colour.IsSrgb()) header.attribute("oiio:ColorSpace", "sRGB");
    if (format.fileType == "openexr")
      header.attribute("chromaticities", TypeDesc(TypeDesc::FLOAT, 8), colour.Chromaticities().data());
    else if (format.fileType == "tiff" || format.fileType == "jpeg" || format.fileType == "png")
      header.attribute("ICCProfile", TypeDesc(TypeDesc::UINT8, int(colour.Icc().size())), colour.Icc().data());
    // Colour goes out straight but for OpenEXR (premultiplied by ImageWriting); TIFF says so in ExtraSamples.
    header.attribute("oiio:UnassociatedAlpha", format.fileType == "openexr" ? 0 : 1);
    header.attribute("Software", "orvelline");
    // The OpenEXR and TIFF writers stamp a DateTime that is missing with the
    // time of the run; one that is no text they leave out (and would only
    // mention in a debug line). The input's date replaces it below.
    OIIO::attribute("debug", 0);
    header.attribute("DateTime", 0);
    for (const MetadataItem& item : format.metadata)
      if (!(format.fileType == "tiff" && InExifDirectory(item.name))) PutMetadata(item, header);
    if (format.fileType == "tiff") exif_ = format.metadata;
    if (file && file->compression) header.attribute("compression", file->compression);
    if (!out_->set_ioproxy(&proxy_) || !out_->open(name, header))
      throw ImageFileError("cannot write: " + FirstLine(out_->geterror()));
  }
  bool Write(int top, int rows, const void* samples) override {
    return out_->write_scanlines(top_ + top, top_ + top + rows, 0, type_, samples);
  }
  void Finish(bool written) override {
    if (!(out_->close() && written)) throw ImageFileError("cannot write: " + FirstLine(out_->geterror()));
    if (!exif_.empty()) AddExifToTiff(sink_, exif_);
  }

 private:
  TypeDesc type_;
  int top_ = 0;  // the first row's place in the file
  ByteSink& sink_;
  ImageMetadata exif_;  // added to a TIFF once it is written
  SinkProxy proxy_;
  std::unique_ptr<ImageOutput> out_;
};

}  // namespace

std::unique_ptr<BandWriter> OpenGeneralWriter(int width, int height, int channels, int sampleBytes,
                                              const OutputFormat& format, ByteSink& sink, const std::string& name) {
  return std::make_unique<GeneralWriter>(width, height, channels, sampleBytes, format, sink, name);
}

}  // namespace orvhost
