/*
 * Turns the Compressor's parameters into the per-level and per-luminance tables that the numerics
 * read. Curves are sampled into TH1D histograms: per-level tables have one bin per level over [0,
 * 1], and the luminance table has 100 bins over the curve's x range. Rebuild clamps the level
 * count to 0 … 255, derives the factors, the intensity table and the sweep counts, and then sizes
 * the pole table from those sweep counts. IntensityLookup reads the table's content array
 * directly.
 */
#include "compressor/CompressorTables.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "mapping/ToneCurve.h"

namespace orv {

namespace {

// Per-level tables span [0, 1], the x axis of the frequency and smoothing curves.
std::unique_ptr<TH1D> LevelTable(const char* name, int levelCount, const Curve& curve) {
  auto table = std::make_unique<TH1D>(name, "", levelCount, 0.0, 1.0);
  // Detaching keeps ROOT from registering the histogram, so the smart pointer alone owns it.
  table->SetDirectory(nullptr);
  FillCurveTable(*table, curve.Evaluator());
  return table;
}

std::int32_t SweepsFrom(double value) {
  if (!(value > 0.0)) return 0;  // negative and NaN
  // Values at or above INT32_MAX saturate instead of overflowing the conversion.
  return value >= double(INT32_MAX) ? INT32_MAX : std::int32_t(value);
}

}  // namespace

std::vector<double> FrequencyFactors(const CompressorParameters& parameters, int levelCount) {
  std::vector<double> factors;
  if (levelCount <= 0) return factors;
  const auto table = LevelTable("contrast_frequency_histogram", levelCount, parameters.frequencyCurve);
  factors.reserve(std::size_t(levelCount));
  for (int k = 0; k < levelCount; ++k) {
    // Entry k of the content array: level 0 reads the underflow copy of
    // bin 1, so levels 0 and 1 share a value and the last bin is unused.
    const double v = parameters.contrastCollapsed ? parameters.contrast : table->GetArray()[k];
    // With Contrast 2 this gives 1.2^k: level 0 keeps 1 and level 3 gets 1.728. Contrast −5 gives
    // 0.5^k.
    factors.push_back(std::pow(1.0 + v / 10.0, double(k)));
  }
  return factors;
}

std::unique_ptr<TH1D> IntensityFactorTable(const CompressorParameters& parameters) {
  const Curve& curve = parameters.intensityCurve;
  auto table = std::make_unique<TH1D>("contrast_intensity_histogram", "", 100, curve.xMin, curve.xMax);
  table->SetDirectory(nullptr);
  FillCurveTable(*table, curve.Evaluator());
  double* entries = table->GetArray();
  // Every cell, including underflow and overflow, becomes 2^stops, so a curve value of −1 gives
  // 0.5. While collapsed every cell is 1, which makes IntensityLookup uniform.
  for (int i = 0; i < table->GetNcells(); ++i) entries[i] = parameters.contrastCollapsed ? 1.0 : std::exp2(entries[i]);
  return table;
}

std::vector<std::int32_t> SweepCounts(const CompressorParameters& parameters, int levelCount) {
  std::vector<std::int32_t> counts;
  if (levelCount <= 0) return counts;
  const auto table = LevelTable("smoothing_histogram", levelCount, parameters.smoothingCurve);
  counts.reserve(std::size_t(levelCount));
  for (int k = 0; k < levelCount; ++k) {
    const double value =
        parameters.smoothingCollapsed ? std::trunc(parameters.smoothing) : std::trunc(table->GetArray()[k] + 0.5);
    counts.push_back(SweepsFrom(value));
  }
  return counts;
}

IntensityLookup::IntensityLookup(const TH1D* table) {
  // With fewer than 3 cells there is no bin between underflow and overflow, so the defaults stay:
  // uniform, with factor 1.
  if (!table || table->GetNcells() < 3) return;
  xMin_ = table->GetXaxis()->GetXmin();
  xMax_ = table->GetXaxis()->GetXmax();
  bins_ = table->GetNbinsX();
  content_ = table->GetArray();
  uniformFactor_ = content_[0];
  // The check covers the bins plus both outer cells. content_ points into the table, so the table
  // must outlive the lookup.
  uniform_ = std::all_of(content_, content_ + bins_ + 2, [this](double c) { return c == uniformFactor_; });
}

void CompressorTables::Rebuild(const CompressorParameters& parameters, int levels) {
  // levelCount is a uint8_t, so deeper pyramids are capped at 255 levels; FrequencyFactor then
  // repeats the last entry.
  levels = std::clamp(levels, 0, int(UINT8_MAX));
  levelCount = std::uint8_t(levels);
  frequencyFactors = FrequencyFactors(parameters, levels);
  intensityFactorTable = IntensityFactorTable(parameters);
  sweepCounts = SweepCounts(parameters, levels);
  poleTable.Rebuild(sweepCounts);
}

double CompressorTables::FrequencyFactor(std::size_t k) const {
  // Before any Rebuild, or with 0 levels, every level gets 1.
  if (frequencyFactors.empty()) return 1.0;
  return frequencyFactors[std::min(k, frequencyFactors.size() - 1)];
}

}  // namespace orv
