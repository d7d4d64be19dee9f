#pragma once
// The exposures of a bracket read from their files and merged into the
// document a run tone-maps, as if it had been one high-dynamic-range file.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "files/ImageMetadata.h"
#include "hostlayer/Document.h"
#include "merge/BracketFrame.h"

namespace orvhost {

struct BracketRun {
  std::vector<std::string> paths;
  std::string stops;  // --ev as typed; empty: EXIF or the pictures
  int depth = 0;      // 0: 32
  std::uint64_t memoryBudget = 0;
  std::function<void(const std::string&)> say;  // -v
  std::function<void(double)> progress;         // 0 … 1
};

struct MergedDocument {
  Document document;
  ImageMetadata metadata;  // the reference exposure's: camera, lens, date
};

/// Throws ImageFileError with "FILE: message" or a bracket-wide message.
MergedDocument MergeBracketFiles(const BracketRun& run);

/// The exposure EXIF states, in the merge's terms.
orvmerge::ExposureTags ExposureTagsOf(const ImageMetadata& metadata);

}  // namespace orvhost
