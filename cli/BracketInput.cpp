/*
 * Decodes each exposure of a bracket, turns it into a merge frame and hands all frames to
 * orvmerge::MergeBrackets, then wraps the merged float RGB as a document. Float pictures go in as
 * linear samples, integer ones as rounded codes, each with the exposure its EXIF gives. The
 * reference frame's metadata, less its exposure entries, travels with the result. Progress runs
 * from 0 to 0.3 while the files are read and from 0.3 to 1 during the merge. Decode and merge
 * failures both come out as ImageFileError.
 */
#include "cli/BracketInput.h"

#include <malloc.h>

#include <cmath>

#include "files/ImageFiles.h"
#include "merge/BracketMerge.h"
#include "merge/ExposureValues.h"

namespace orvhost {

namespace {

// Tries the names in order and returns the first finite number found; 0 stands for none, so a tag
// that is present but not finite counts as missing.
double FirstNumber(const ImageMetadata& metadata, std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (const MetadataItem* item = FindMetadata(metadata, name))
      if (!item->numbers.empty() && std::isfinite(item->numbers[0])) return item->numbers[0];
  return 0;
}

}  // namespace

orvmerge::ExposureTags ExposureTagsOf(const ImageMetadata& metadata) {
  orvmerge::ExposureTags tags;
  tags.time = FirstNumber(metadata, {"ExposureTime", "Exif:ExposureTime"});
  tags.fNumber = FirstNumber(metadata, {"FNumber", "Exif:FNumber"});
  tags.iso = FirstNumber(metadata, {"Exif:PhotographicSensitivity", "Exif:ISOSpeedRatings"});
  // A bias is taken even when it is 0; hasBias tells a stated 0 from an absent tag.
  if (const MetadataItem* bias = FindMetadata(metadata, "Exif:ExposureBiasValue"))
    if (!bias->numbers.empty()) tags.bias = bias->numbers[0], tags.hasBias = true;
  return tags;
}

MergedDocument MergeBracketFiles(const BracketRun& run) {
  orvmerge::MergeOptions options;
  if (!run.stops.empty()) {
    std::string error;
    options.stops = orvmerge::ParseStops(run.stops, error);
    // ParseStops gives an empty optional on text it cannot read, with the reason in `error`.
    if (!options.stops) throw ImageFileError(error);
  }
  std::vector<orvmerge::BracketFrame> frames;
  std::vector<ImageMetadata> metadata;
  for (size_t i = 0; i < run.paths.size(); ++i) {
    const std::string& path = run.paths[i];
    DecodedImage image;
    try {
      image = DecodeImageFile(path, run.memoryBudget);
    } catch (const std::exception& e) {
      throw ImageFileError(path + ": " + e.what());
    }
    orvmerge::BracketFrame frame;
    frame.name = path;
    frame.width = image.width, frame.height = image.height;
    if (image.isFloat) {
      frame.codeMax = 0;
      frame.linear = std::move(image.rgb);
    } else {
      // Any depth above 8 bits gets the 16-bit code range, so a 10- or 12-bit file is coded
      // against 65535.
      frame.codeMax = image.bits > 8 ? 65535 : 255;
      frame.codes.resize(image.rgb.size());
      const long long count = static_cast<long long>(image.rgb.size());
      const float top = static_cast<float>(frame.codeMax);
#pragma omp parallel for schedule(static)
      for (long long k = 0; k < count; ++k)
        frame.codes[k] = static_cast<std::uint16_t>(std::clamp(image.rgb[k], 0.0f, top) + 0.5f);
    }
    frame.tags = ExposureTagsOf(image.metadata);
    metadata.push_back(std::move(image.metadata));
    frames.push_back(std::move(frame));
    // The decoded picture is emptied once its samples are in the frame, and malloc_trim hands the
    // freed memory back, so reading more files does not pile up decoded copies.
    image = DecodedImage();
    ::malloc_trim(0);
    if (run.progress) run.progress(0.3 * double(i + 1) / run.paths.size());
  }
  orvmerge::MergeObserver observer;
  observer.say = run.say;
  // Maps the merge's own 0…1 onto the last 70 % of the run: done = 0.5 reports 0.65.
  observer.progress = [&run](double done) {
    if (run.progress) run.progress(0.3 + 0.7 * done);
  };
  orvmerge::MergedScene scene;
  try {
    scene = orvmerge::MergeBrackets(frames, options, observer);
  } catch (const orvmerge::MergeError& e) {
    throw ImageFileError(e.what());
  }
  // The frames are dropped as soon as the merge is done, before the document is built beside the
  // merged samples.
  frames.clear();
  DecodedImage merged;
  merged.width = scene.width, merged.height = scene.height, merged.isFloat = true, merged.bits = 32;
  merged.rgb = std::move(scene.rgb);
  MergedDocument result;
  // A depth of 0 in the run means 32 bits.
  result.document = ToDocument(merged, run.depth ? run.depth : 32);
  // What the camera said goes on, but no exposure the merged picture no longer has.
  for (MetadataItem& item : metadata[scene.reference])
    if (item.name != "ExposureTime" && item.name != "FNumber" && item.name.rfind("Exif:Exposure", 0) != 0)
      result.metadata.push_back(std::move(item));
  return result;
}

}  // namespace orvhost
