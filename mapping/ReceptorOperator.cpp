#include "mapping/ReceptorOperator.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "image/Log2.h"
#include "mapping/OperatorLevel.h"

namespace orv {

ReceptorCurve::ReceptorCurve(const ReceptorParameters& parameters, double logAverage, double maximum)
    : a(static_cast<float>(0.03 * parameters.brightness + 0.7)),
      k(std::log(0.03 * parameters.compression + 0.7) / std::log(0.5)),
      d(logAverage),
      e(maximum / logAverage),
      g(std::log10(e + 1.0)) {}

float ReceptorCurve::Map(float p) const {
  const float t = std::exp2(p);
  const float u = std::pow(t, a);
  const float v = static_cast<float>(u / d);
  const double n = std::log(v + 1.0);
  const double m = std::log(8.0 * std::pow(v / e, k) + 2.0);
  float ratio = static_cast<float>(n / m / g);
  // A pixel so dark that v + 1 rounds to 1 would map to log2 0 = −∞; keep it
  // at the darkest representable value instead.
  if (!(ratio >= std::numeric_limits<float>::min())) ratio = std::numeric_limits<float>::min();
  // ln of the float ratio, as the mapping has always taken it.
  return static_cast<float>(std::log(ratio) / kLn2);
}

namespace {

// The curve costs six transcendental functions a pixel, and a photograph's
// log luminance repeats: in a 300 × 300 tile about half the samples (a third
// to most, by picture) equal one met before. The last value seen at each slot
// of a small table answers those; the results are the curve's own, bit for bit.
class RememberedCurve {
 public:
  explicit RememberedCurve(const ReceptorCurve& curve) : curve_(curve), keys_(kSlots, kEmpty), values_(kSlots) {}
  float Map(float p) {
    std::uint32_t key;
    std::memcpy(&key, &p, sizeof key);
    const std::uint32_t slot = ((key ^ (key >> 15)) * 2654435761u) >> (32 - kSlotBits);
    if (keys_[slot] == key && key != kEmpty) return values_[slot];
    const float value = curve_.Map(p);
    keys_[slot] = key, values_[slot] = value;
    return value;
  }

 private:
  static constexpr int kSlotBits = 16;
  static constexpr std::uint32_t kSlots = 1u << kSlotBits;
  static constexpr std::uint32_t kEmpty = 0xffffffffu;  // a NaN pattern, computed afresh each time
  const ReceptorCurve& curve_;
  std::vector<std::uint32_t> keys_;
  std::vector<float> values_;
};

}  // namespace

void ApplyReceptor(vigra::BasicImage<float>& output, const std::vector<OrvLevelImage>& levels,
                   const ReceptorParameters& parameters, const SourceStatistics& statistics) {
  const ReceptorCurve curve(parameters, statistics.logAverage, statistics.maximum);
  RememberedCurve remembered(curve);
  ForEachCoreRow(OperatorLevel(levels), output, [&remembered](const float* in, float* out, int count) {
    for (int i = 0; i < count; ++i) out[i] = remembered.Map(in[i]);
  });
}

void ReadReceptor(const SettingsObject& operators, ReceptorParameters& parameters, PostProcessingParameters& post) {
  const SettingsObject* receptor = ObjectMember(operators, "Receptor");
  if (!receptor) return;
  if (const SettingsObject* toneMapping = ObjectMember(*receptor, "ToneMapping")) {
    // The sliders' range.
    if (const auto compression = RealMemberIn(*toneMapping, "Compression", 0.0, 10.0))
      parameters.compression = *compression;
    if (const auto brightness = RealMemberIn(*toneMapping, "Brightness", 0.0, 10.0))
      parameters.brightness = *brightness;
  }
  ReadPostProcessing(*receptor, "PostProcessing", post);
}

void WriteReceptor(SettingsObject& operators, const ReceptorParameters& parameters,
                   const PostProcessingParameters& post) {
  SettingsObject receptor = SettingsObject::object();
  receptor["ToneMapping"] = {{"Compression", parameters.compression}, {"Brightness", parameters.brightness}};
  WritePostProcessing(receptor, post);
  operators["Receptor"] = std::move(receptor);
}

}  // namespace orv
