#pragma once
// A synthetic frame written as a camera would: an 8-bit JPEG with the exposure
// in its EXIF, or a PNG that says nothing of it.
#include <fstream>
#include <string>

#include "files/ImageFiles.h"
#include "merge/BracketFrame.h"

namespace bracket {

inline void WriteFrame(const orvmerge::BracketFrame& frame, const std::string& path) {
  orvhost::Document document(frame.width, frame.height, 8);
  std::vector<float> row(size_t(frame.width) * 3);
  for (int y = 0; y < frame.height; ++y) {
    for (size_t i = 0; i < row.size(); ++i) row[i] = frame.codes[size_t(y) * frame.width * 3 + i];
    orvhost::PutDocumentRow(document, y, row.data(), false, 8);
  }
  orvhost::OutputFormat format = orvhost::OutputFormatFor(path);
  if (frame.tags.time > 0) {
    format.metadata.push_back({"ExposureTime", 'f', {}, {frame.tags.time}});
    format.metadata.push_back({"FNumber", 'f', {}, {frame.tags.fNumber}});
    format.metadata.push_back({"Exif:PhotographicSensitivity", 'i', {}, {frame.tags.iso}});
  }
  orvhost::MemorySink sink;
  orvhost::WriteDocument(document, {}, format, sink, path);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(sink.bytes.data()), sink.bytes.size());
}

}  // namespace bracket
