/*
 * Moves pixels between the host and the plug-in's images along three paths. ReadChannelLevel reads
 * the three colour channels in bands through the channel-ports suite and adds their linear values
 * per pixel into the finest pyramid level. It then turns those sums into log luminance statistics
 * and completes the pyramid. ReadLevelRegion reads one tile's region through the filter record's
 * input fields at a rate derived from the level list, and WriteTile encodes a tile through the
 * output tables and writes each channel back. These pixel reads and writes all take the one
 * HostCriticalSection mutex, so tiles that ProcessTile renders on several threads take turns at
 * the host.
 */
#include "host/PixelTransfer.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <limits>
#include <vigra/error.hxx>

#include "host/HostRecord.h"
#include "image/OrvLevelImage.h"
#include "mapping/OrvMappingStage.h"
#include "mapping/PostProcessing.h"
#include "mapping/SourceStatistics.h"

namespace orv {
namespace {

// Rows of the full-resolution read fetched per host call: the buffer stays near
// this size however large the document, so only the log2 level is full-sized.
constexpr std::size_t kReadBandBytes = std::size_t(1) << 20;

// Null when there is no record or document info; callers follow `next` from this head to reach
// green and blue.
OrvChannelDesc* FirstChannel() {
  return gFilterRecord && gFilterRecord->documentInfo ? gFilterRecord->documentInfo->targetCompositeChannels : nullptr;
}

// sums[i] += linear value of sample i of channel k, noting the extremes.
template <class T>
void AccumulateRow(const ColourChannelTables& input, int k, const T* samples, int count, float* sums,
                   SampleExtremes& extremes) {
  // Each sample passes through extremes.Take before it is added, so this thread's extremes see
  // every sample it sums.
  for (int i = 0; i < count; ++i) sums[i] += extremes.Take(SourceSample(input, k, samples[i]));
}

template <class T>
void AccumulateChannels(OrvLevelImage& level, int width, int height, SampleExtremes& extremes, const ReadWatch& watch) {
  const ColourChannelTables& input = InputTables();
  // Rows per band, about kReadBandBytes of samples, at least 1 and at most the height. Example:
  // 16-bit samples and width 4000 give 1048576 / 8000 = 131 rows.
  const int rows = static_cast<int>(std::clamp<std::size_t>(kReadBandBytes / (sizeof(T) * width), 1, height));
  // Rounded up: with height 1000 and 131 rows there are 8 bands, the last one 83 rows.
  const int bands = (height + rows - 1) / rows;
  const int32_t depth = 8 * sizeof(T);
  // One team for the whole read: each thread fetches a band under the host lock
  // and sums it while another fetches the next. A channel is finished by all
  // before the next is added, so every sum adds its channels in order. Each
  // thread notes the extremes it meets, merged after the team ends.
  // The host's thread also reports the bands finished and asks whether to stop.
  std::vector<SampleExtremes> met(static_cast<std::size_t>(omp_get_max_threads()));
  // Bands finished over all three channels; the watch sees this count over 3 × bands.
  std::atomic<int> finished{0};
  // Set only by the watching thread; the others then skip their remaining bands with continue,
  // because every thread of the team must run the whole worksharing loop.
  std::atomic<bool> stop{false};
#pragma omp parallel num_threads(static_cast <int>(met.size())) if (std::size_t(width) * height >= (1 << 16))
  {
    // Each thread owns one slot of met, so it notes extremes without a lock; below 65536 pixels
    // the team has a single thread.
    SampleExtremes& mine = met[static_cast<std::size_t>(omp_get_thread_num())];
    // Sized for a full band; the shorter last band uses only its first rows.
    std::vector<T> band(static_cast<std::size_t>(width) * rows);
    // Every thread walks the channel list itself, and the barrier at the end of each omp for keeps
    // all threads on the same k.
    OrvChannelDesc* channel = FirstChannel();
    for (int k = 0; k < 3; ++k, channel = channel->next) {
#pragma omp for schedule(dynamic)
      for (int b = 0; b < bands; ++b) {
        if (stop.load(std::memory_order_relaxed)) continue;
        const int top = b * rows, count = std::min(rows, height - top);
        // The fields run top, left, bottom, right: the band's rows across the full width.
        const OrvRect32 rect{top, 0, top + count, width};
        // Strides are in bits: depth × width per row and depth per sample, so the band is packed
        // row after row.
        const OrvPixelMemoryDesc memory{band.data(), depth * width, depth, 0, channel->depth};
        {
          // Only the host call is locked; summing happens after release, so one thread can sum
          // while another reads.
          std::lock_guard<std::mutex> hostLock(HostCriticalSection());
          ChannelPorts()->readPixelsFromLevel(channel->readPort, 0, &rect, &memory);
        }
        // Bands cover disjoint rows, so no two threads add into the same row of the level.
        for (int j = 0; j < count; ++j)
          AccumulateRow(input, k, band.data() + static_cast<std::size_t>(j) * width, width, LevelRow(level, top + j),
                        mine);
        // fetch_add returns the old count, so done includes this band.
        const int done = finished.fetch_add(1) + 1;
        // Only thread 0, the thread that started the team, calls the watch, which must run on the
        // host's thread; bands finished by other threads still count in done.
        if (watch && omp_get_thread_num() == 0 && watch(double(done) / (3.0 * bands))) stop.store(true);
      }
    }
  }
  // Thrown only after the team has ended, since an exception may not leave a parallel region; the
  // level then holds partial sums.
  if (stop.load()) throw ReadCancelled();
  // Combines every thread's extremes into the caller's, whichever bands each thread met.
  for (const SampleExtremes& m : met) extremes.Merge(m);
}

// Channel k of a row of rgb pixels from host samples.
template <class T>
void ConvertSourceRow(const ColourChannelTables& input, int k, const void* source, int count, float* rgb) {
  const T* samples = static_cast<const T*>(source);
  // Interleaves: channel k of pixel i lands at 3i + k of the rgb row.
  for (int i = 0; i < count; ++i) rgb[3 * i + k] = SourceSample(input, k, samples[i]);
}

// Unknown depths leave the row untouched; ReadLevelRegion returns before it calls with one.
void ConvertSourceRow(int depth, const ColourChannelTables& input, int k, const void* source, int count, float* rgb) {
  switch (depth) {
    case 8:
      return ConvertSourceRow<std::uint8_t>(input, k, source, count, rgb);
    case 16:
      return ConvertSourceRow<std::uint16_t>(input, k, source, count, rgb);
    case 32:
      return ConvertSourceRow<float>(input, k, source, count, rgb);
  }
}

// The output pointer's type picks the encoding: 8 and 16 bits go through the table, 32 bits divide
// by 65535 without one.
void EncodeRow(const std::vector<std::uint16_t>& table, const float* rgb, int k, int count, std::uint8_t* out) {
  for (int i = 0; i < count; ++i) out[i] = OutputSample8(table, rgb[3 * i + k]);
}
void EncodeRow(const std::vector<std::uint16_t>& table, const float* rgb, int k, int count, std::uint16_t* out) {
  for (int i = 0; i < count; ++i) out[i] = OutputSample16(table, rgb[3 * i + k]);
}
void EncodeRow(const std::vector<std::uint16_t>&, const float* rgb, int k, int count, float* out) {
  for (int i = 0; i < count; ++i) out[i] = OutputSample32(rgb[3 * i + k]);
}

// The three channels are encoded before the host is entered, so other tiles can
// talk to the host meanwhile.
template <class T>
void WriteChannels(const ColourTables& colours, const OrvRect32& rect, const RgbImage& rgb) {
  const int width = rgb.width(), height = rgb.height();
  // Each channel gets its own packed plane covering the whole tile.
  std::vector<T> planes[3];
  for (int k = 0; k < 3; ++k) {
    planes[k].resize(static_cast<std::size_t>(width) * height);
    for (int j = 0; j < height; ++j)
      EncodeRow(colours.output[k], rgb[j][0].data(), k, width, planes[k].data() + static_cast<std::size_t>(j) * width);
  }
  const int32_t depth = 8 * sizeof(T);
  // One lock covers all three writes, so no other tile's host calls come between a tile's
  // channels.
  std::lock_guard<std::mutex> hostLock(HostCriticalSection());
  OrvChannelDesc* channel = FirstChannel();
  // The channels are taken red, green, blue from the list's head, matching planes 0, 1 and 2.
  for (int k = 0; k < 3; ++k, channel = channel->next) {
    const OrvPixelMemoryDesc memory{planes[k].data(), depth * width, depth, 0, channel->depth};
    ChannelPorts()->writePixelsToBaseLevel(channel->writePort, &rect, &memory);
  }
}

}  // namespace

// A function-local static is initialised once even under concurrent first calls, so every thread
// gets the same mutex.
std::mutex& HostCriticalSection() {
  static std::mutex lock;
  return lock;
}

int ColourChannelCount() {
  int count = 0;
  // Counts the whole list; zero without a record or document info.
  for (OrvChannelDesc* channel = FirstChannel(); channel; channel = channel->next) ++count;
  return count;
}

void ReadChannelLevel(OrvMappingStage& stage, const ReadWatch& watch) {
  // Checked first because AccumulateChannels and WriteChannels follow next twice from the head.
  vigra_precondition(ColourChannelCount() >= 3, "ReadChannelLevel(): the document needs three colour channels.");
  OrvRect32 bounds{};
  // The level-0 bounds of the first channel give the document size used for all three channels.
  ChannelPorts()->levelBounds(FirstChannel()->readPort, 0, &bounds);
  const int width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
  OrvLevelImage& level = stage.FinestLevel();
  // Must match because band rows are added into level rows by document row number.
  vigra_precondition(level.SourceWidth() == width && level.SourceHeight() == height,
                     "ReadChannelLevel(): the pyramid must be built for the document's size.");
  // An empty level returns before any read, leaving statistics and pyramid untouched.
  if (level.Empty()) return;

  // Zeroed because the channels are added into it, not assigned.
  level.FillValue(0.0f);
  SampleExtremes extremes;
  switch (gFilterRecord->depth) {
    case 8:
      AccumulateChannels<std::uint8_t>(level, width, height, extremes, watch);
      break;
    case 16:
      AccumulateChannels<std::uint16_t>(level, width, height, extremes, watch);
      break;
    case 32:
      AccumulateChannels<float>(level, width, height, extremes, watch);
      break;
    default:
      vigra_precondition(false, "ReadChannelLevel(): depth must be 8, 16 or 32.");
  }
  // At this point the level holds three-channel sums; SumsToLogLuminance turns them into log2 of
  // their mean, using the merged extremes.
  const SourceStatistics statistics = SumsToLogLuminance(level, extremes);
  stage.SetStatistics(statistics);
  // Coarser levels are completed last, from the finished finest level.
  stage.CompletePyramid();
}

void ReadLevelRegion(const std::vector<OrvLevelImage>& levels, RgbImage& rgb) {
  vigra_precondition(rgb.width() > 0 && rgb.height() > 0, "ReadLevelRegion(): image must have non-zero size.");
  // The finest level whose destination grid is its own grid is read; every level
  // between it and the list's finest halves the resolution again.
  int rate = 1;
  const OrvLevelImage* read = nullptr;
  // Walks from the last level towards the first. Example: with four levels where only the second
  // samples one to one, the fourth and third double rate to 4 and the second is read.
  for (auto level = levels.rbegin(); level != levels.rend() && !read; ++level) {
    if (level->DestinationWidth() == level->SourceWidth() && level->DestinationHeight() == level->SourceHeight())
      read = &*level;
    else
      rate *= 2;
  }
  // Since rate is a power of two, the cap keeps rate << 16 within a signed 32-bit int.
  vigra_precondition(read != nullptr && rate <= 0x7FFF,
                     "ReadLevelRegion(): no level of the list samples its pyramid level one to one.");
  vigra_precondition(rgb.width() == read->ColumnCount() && rgb.height() == read->RowCount(),
                     "ReadLevelRegion(): image must have the size of the region.");
  const int depth = gFilterRecord->depth;
  // Checked after the preconditions, so a mis-sized image throws whatever the depth.
  if (depth != 8 && depth != 16 && depth != 32) return;

  const ColourChannelTables& input = InputTables();
  const OrvRect32 rect{read->FirstRow(), read->FirstColumn(), read->FirstRow() + read->RowCount(),
                       read->FirstColumn() + read->ColumnCount()};
  // Held across all three channel requests, which share the record's input fields.
  std::lock_guard<std::mutex> hostLock(HostCriticalSection());
  gFilterRecord->inputRate = rate << 16;
  gFilterRecord->inputPadding = 255;
  for (int k = 0; k < 3; ++k) {
    SetInputRect(rect);
    // Asks for channel k alone; advanceState then fills inData with its rows, inRowBytes apart.
    gFilterRecord->inLoPlane = gFilterRecord->inHiPlane = static_cast<int16_t>(k);
    gFilterRecord->advanceState();
    const auto* data = static_cast<const unsigned char*>(gFilterRecord->inData);
    for (int j = 0; j < rgb.height(); ++j)
      ConvertSourceRow(depth, input, k, data + static_cast<std::ptrdiff_t>(j) * gFilterRecord->inRowBytes, rgb.width(),
                       rgb[j][0].data());
  }
}

void WriteTile(const ColourTables& colours, int top, int left, const RgbImage& rgb) {
  const int width = rgb.width(), height = rgb.height();
  // An empty tile writes nothing and never takes the host lock.
  if (width == 0 || height == 0) return;
  const OrvRect32 rect{top, left, top + height, left + width};
  switch (gFilterRecord->depth) {
    case 8:
      return WriteChannels<std::uint8_t>(colours, rect, rgb);
    case 16:
      return WriteChannels<std::uint16_t>(colours, rect, rgb);
    case 32:
      return WriteChannels<float>(colours, rect, rgb);
  }
}

// The order matters: PrepareRegion sets up the levels, the region is read before FillRegion, and
// the mapper runs only after both.
void ProcessTile(const TileRenderInputs& inputs, TileOrigin origin, TileExtent tileSize) {
  RgbImage rgb(tileSize.width, tileSize.height);
  std::vector<OrvLevelImage> levels;
  PrepareRegion(levels, *inputs.pyramid, inputs.options, inputs.image, origin, tileSize);
  ReadLevelRegion(levels, rgb);
  FillRegion(levels, *inputs.pyramid);

  // One mapped value per pixel, starting at 0.
  vigra::BasicImage<float> mapped(tileSize.width, tileSize.height, 0.0f);
  inputs.mapper.apply(mapped, levels);
  // Post-processing reads a pixel's colour before writing it, so it can map in place.
  for (int j = 0; j < rgb.height(); ++j) {
    float* row = rgb[j][0].data();
    // rgb is both input and output here; the mapped value of pixel (i, j) adjusts that pixel's
    // colour.
    MapToOutput(*inputs.mapper.curveTable, inputs.mapper.saturation, &mapped(0, j), row, row, rgb.width(),
                inputs.mapper.lightFloor);
  }
  // origin.y is the top and origin.x the left, in the order WriteTile takes them.
  WriteTile(*inputs.colours, origin.y, origin.x, rgb);
}

}  // namespace orv
