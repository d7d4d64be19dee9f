// The merge scored against the scene its bracket was made from.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "files/ImageFiles.h"
#include "merge/BracketMerge.h"
#include "merge/ExposureValues.h"
#include "merge/SyntheticBracket.h"

namespace {

using namespace bracket;
using orvmerge::MergeBrackets;
using orvmerge::MergedScene;

// One parameter set: stops are indexed by shot, moving puts a square in a new place in each frame,
// and codeMax is passed on to Expose.
struct Case {
  const char* name;
  std::vector<double> stops;  // the middle exposure in brightness order is at 0 stops and holds still
  bool exif;
  bool moving;
  std::vector<int> given;  // the order the frames are handed over; empty: as shot
  double maxRms;           // stops
  int codeMax = 255;       // 65535: 16-bit codes; 0: linear float frames
};
// Lets gtest print a failing case by its name.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Where the true scene lies inside what the bracket holds, away from the
// borders the shifts uncover, the sun and the moving object.
std::vector<char> ScoredPixels(const Scene& scene, const std::vector<double>& stops, double scale,
                               const Object* object) {
  // lo and hi are the gains of the darkest and brightest frames. With {-4..4} and scale 1, lo is
  // 1/16 and hi is 16: a luminance of 2 reads 0.125 in the darkest frame and 32 in the brightest,
  // so it is scored.
  const double lo = std::exp2(*std::min_element(stops.begin(), stops.end())) / scale;
  const double hi = std::exp2(*std::max_element(stops.begin(), stops.end())) / scale;
  std::vector<char> mask(size_t(scene.width) * scene.height, 0);
  // 600 / 12 gives 50 pixels, well past the largest shift of 6 pixels plus the turn.
  const int margin = scene.width / 12;
  for (int y = margin; y < scene.height - margin; ++y)
    for (int x = margin; x < scene.width - margin; ++x) {
      const size_t p = size_t(y) * scene.width + x;
      const double l = scene.Luminance(p);
      bool onObject = false;
      // The square is left out in every frame's position, with 4 pixels around it for the blend at
      // its edges.
      if (object)
        for (const auto& [ox, oy] : object->corners)
          onObject = onObject || (x >= ox - 4 && x < ox + object->size + 4 && y >= oy - 4 && y < oy + object->size + 4);
      // Kept only if it stays below 0.7 in the darkest frame and above 0.01 in the brightest.
      mask[p] = !onObject && l < 1000 && l * lo < 0.7 && l * hi > 0.01;
    }
  return mask;
}

// Mean log2 ratio of merged to true luminance: the global scale the merge gave the scene, which
// SquareError takes out.
double MeanLogRatio(const Scene& truth, const std::vector<float>& merged, const std::vector<char>& mask) {
  double sum = 0;
  size_t count = 0;
  for (size_t p = 0; p < mask.size(); ++p)
    if (mask[p]) {
      const double m = 0.2126 * merged[3 * p] + 0.7152 * merged[3 * p + 1] + 0.0722 * merged[3 * p + 2];
      sum += std::log2(std::max(m, 1e-9) / truth.Luminance(p)), ++count;
    }
  return sum / count;
}

// The merged light of a square, over the scene's, in stops, with the global scale `offset` taken out.
double SquareError(const Scene& truth, const std::vector<float>& merged, int ox, int oy, int size, double offset,
                   float level) {
  double sum = 0;
  int count = 0;
  // The 3-pixel border inside the square is skipped, where interpolation mixes in the
  // surroundings.
  for (int y = oy + 3; y < oy + size - 3; ++y)
    for (int x = ox + 3; x < ox + size - 3; ++x) {
      const size_t p = size_t(y) * truth.width + x;
      const double m = 0.2126 * merged[3 * p] + 0.7152 * merged[3 * p + 1] + 0.0722 * merged[3 * p + 2];
      // A positive level is checked against the object itself; zero means the background the scene
      // has there.
      const double t = level > 0 ? level : truth.Luminance(p);
      sum += std::log2(std::max(m, 1e-9) / t) - offset, ++count;
    }
  return sum / count;
}

class BracketCases : public ::testing::TestWithParam<Case> {};

TEST_P(BracketCases, MergeRecoversTheSceneAndTheShifts) {
  const Case& c = GetParam();
  const Scene scene = SyntheticScene(600, 400);
  const double scale = 1.0;
  // A 40-pixel square of level 0.3; its corners are filled per frame below.
  Object object{40, 0.3f, {}};
  const int n = static_cast<int>(c.stops.size());
  std::vector<Shot> shots(n);
  int reference = 0;
  for (int i = 0; i < n; ++i) {
    shots[i].stops = c.stops[i];
    shots[i].withExif = c.exif;
    // The 0-stop frame is the reference and does not move.
    if (c.stops[i] == 0) {
      reference = i;
      continue;
    }
    // Frame 0 gets dx = 0 % 13 − 6 = −6 and dy = 0 % 9 − 4 = −4; frame 1 gets 1, 1; frame 3 gets
    // 2, 2. Turns alternate in sign.
    shots[i].dx = (i * 7) % 13 - 6, shots[i].dy = (i * 5) % 9 - 4, shots[i].turn = 0.0015 * (i % 2 ? 1 : -1);
  }
  // The square sits at x = 60 + 70i on row 250, so it is in a different place in every frame.
  for (int i = 0; i < n; ++i) object.corners.push_back({60 + 70 * i, 250});
  std::vector<orvmerge::BracketFrame> frames;
  std::vector<int> given = c.given;
  if (given.empty())
    for (int i = 0; i < n; ++i) given.push_back(i);
  // Seed and frame index follow the shot, not the position in the list, so a shuffled order hands
  // over the same frames.
  for (int i : given)
    frames.push_back(Expose(scene, shots[i], scale, 17 + i, c.moving ? &object : nullptr, i, c.codeMax));

  const MergedScene merged = MergeBrackets(frames, {});
  ASSERT_EQ(merged.width, scene.width);
  for (float v : merged.rgb) ASSERT_TRUE(std::isfinite(v) && v >= 0);
  // merged.reference indexes the handed-over list; given maps it back to the shot.
  EXPECT_EQ(given[merged.reference], reference);
  EXPECT_EQ(merged.exposureSource, c.exif ? "EXIF" : "the pictures");
  EXPECT_EQ(merged.response, c.codeMax ? "recovered" : "linear");
  for (int k = 0; k < n; ++k) {
    const int i = given[k];
    // At 12 stops the gain is 4096, so even the room's 0.02 reads about 82 and clips.
    if (c.stops[i] > 8) continue;  // a frame clipped everywhere shows nothing to align
    // The turn moves the corners by a fraction of a pixel; the shift is whole pixels.
    EXPECT_NEAR(merged.frames[k].shift.dx, shots[i].dx, 1) << "frame " << i;
    EXPECT_NEAR(merged.frames[k].shift.dy, shots[i].dy, 1) << "frame " << i;
    // With EXIF the tags are exp2(stops)/60 at f/8 ISO 100, so the stops come back exactly;
    // without EXIF they may be up to 0.8 stop off.
    EXPECT_NEAR(merged.frames[k].stops, c.stops[i], c.exif ? 1e-9 : 0.8) << "frame " << i;
  }

  const std::vector<char> mask = ScoredPixels(scene, c.stops, scale, c.moving ? &object : nullptr);
  const double rms = LogError(scene, merged.rgb, mask);
  std::cout << "[ merge    ] " << c.name << ": " << rms << " stops RMS of log2 luminance\n";
  EXPECT_LT(rms, c.maxRms);

  // A pixel clipped in every frame takes the brightest reading there is.
  const size_t sun = size_t(0.3 * scene.height) * scene.width + size_t(0.7 * scene.width);
  const double shortest = *std::min_element(c.stops.begin(), c.stops.end());
  EXPECT_GT(merged.rgb[3 * sun + 1], 0.5 * std::exp2(-shortest));

  if (c.moving) {
    // The object stays where the reference shows it, and leaves no ghost where the others do.
    const double offset = MeanLogRatio(scene, merged.rgb, mask);
    for (int i = 0; i < n; ++i) {
      const auto [ox, oy] = object.corners[i];
      const double error =
          SquareError(scene, merged.rgb, ox, oy, object.size, offset, i == reference ? object.level : 0);
      EXPECT_LT(std::fabs(error), 0.2) << "object of frame " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Brackets, BracketCases,
    ::testing::Values(Case{"three frames with EXIF", {-2, 0, 2}, true, false, {}, 0.15},
                      Case{"five frames with EXIF", {-4, -2, 0, 2, 4}, true, false, {}, 0.15},
                      Case{"five frames without EXIF", {-4, -2, 0, 2, 4}, false, false, {}, 0.6},
                      Case{"five frames shuffled", {-4, -2, 0, 2, 4}, true, false, {3, 0, 4, 2, 1}, 0.15},
                      Case{"a moving object", {-4, -2, 0, 2, 4}, true, true, {}, 0.15},
                      Case{"a frame clipped everywhere", {-4, -2, 0, 12}, true, false, {}, 0.15},
                      Case{"16-bit frames", {-4, -2, 0, 2, 4}, true, false, {}, 0.15, 65535},
                      Case{"linear float frames", {-4, -2, 0, 2, 4}, true, false, {}, 0.15, 0},
                      Case{"linear float frames without EXIF", {-3, 0, 3}, false, false, {}, 0.15, 0}),
    [](const ::testing::TestParamInfo<Case>& info) {
      // Test names may hold only letters, digits and underscores: "16-bit frames" becomes
      // "16_bit_frames".
      std::string name = info.param.name;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// A photograph rather than a drawn scene: hand-held JPEG-like frames made from a
// picture of the shared test data.
TEST(BracketMerge, HandHeldBracketOfAPhotograph) {
  const std::string path = std::string(ORV_SHARED_TESTDATA) + "/exr/MtTamWest.exr";
  // ORV_SHARED_TESTDATA is set by the build; without the image the test is skipped, not failed.
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no shared test images";
  const orvhost::DecodedImage image = orvhost::DecodeImageFile(path);
  Scene scene{image.width, image.height, image.rgb};
  std::vector<float> luminance(size_t(scene.width) * scene.height);
  for (size_t p = 0; p < luminance.size(); ++p) luminance[p] = scene.Luminance(p);
  // Median luminance via nth_element; the scene is then scaled so the median is 0.18. A median of
  // 0.5, for example, multiplies everything by 0.36, and negative values are set to 0.
  std::nth_element(luminance.begin(), luminance.begin() + luminance.size() / 2, luminance.end());
  for (float& v : scene.rgb) v = std::max(0.0f, v * 0.18f / luminance[luminance.size() / 2]);
  const std::vector<double> stops{-4, -2, 0, 2, 4};
  // Fields are stops, dx, dy, turn and EXIF; the middle frame is the unmoved 0-stop reference.
  const Shot shots[] = {{-4, -9, -6, 0.0004, true},
                        {-2, 0, 4, -0.0004, true},
                        {0, 0, 0, 0, true},
                        {2, -5, 7, 0.0004, true},
                        {4, 5, 0, -0.0004, true}};
  std::vector<orvmerge::BracketFrame> frames;
  for (int i = 0; i < 5; ++i) frames.push_back(Expose(scene, shots[i], 1.0, 31 + i, nullptr, i));
  const MergedScene merged = MergeBrackets(frames, {});
  // Frames are handed over in shot order, so index i matches both lists.
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(merged.frames[i].shift.dx, shots[i].dx, 1) << i;
    EXPECT_NEAR(merged.frames[i].shift.dy, shots[i].dy, 1) << i;
  }
  const double rms = LogError(scene, merged.rgb, ScoredPixels(scene, stops, 1.0, nullptr));
  std::cout << "[ merge    ] MtTamWest: " << rms << " stops RMS of log2 luminance\n";
  EXPECT_LT(rms, 0.15);
}

TEST(BracketMerge, RefusesWhatCannotBeMerged) {
  const Scene scene = SyntheticScene(160, 120);
  const auto frame = [&](double stops, bool exif) { return Expose(scene, Shot{stops, 0, 0, 0, exif}, 1.0, 3); };
  // Returns the MergeError text, or "merged" if nothing was thrown, so each check looks for a
  // phrase.
  const auto message = [](std::vector<orvmerge::BracketFrame> frames, const orvmerge::MergeOptions& options = {}) {
    try {
      MergeBrackets(frames, options);
    } catch (const orvmerge::MergeError& e) {
      return std::string(e.what());
    }
    return std::string("merged");
  };
  EXPECT_NE(message({frame(0, true)}).find("two or more"), std::string::npos);
  auto small = frame(2, true);
  // Only the size fields and buffer change, so the file name and dimensions must appear in the
  // message.
  small.width = 80, small.height = 60, small.codes.resize(80 * 60 * 3), small.name = "small.jpg";
  EXPECT_NE(message({frame(0, true), small}).find("small.jpg is 80 × 60"), std::string::npos);
  // Nothing in common and nothing said: the exposures cannot be told.
  EXPECT_NE(message({frame(-9, false), frame(9, false)}).find("--ev"), std::string::npos);
  orvmerge::MergeOptions three;
  three.stops = std::vector<double>{0, 2, 4};
  // Three stops given by hand for two frames is refused with both counts.
  EXPECT_NE(message({frame(0, false), frame(2, false)}, three).find("3 exposures for 2"), std::string::npos);
}

TEST(BracketMerge, TwoFramesFallBackToSrgbAndStopsByHandOutrankExif) {
  const Scene scene = SyntheticScene(200, 150);
  std::vector<orvmerge::BracketFrame> frames{Expose(scene, Shot{0, 0, 0, 0, true}, 1.0, 1),
                                             Expose(scene, Shot{2, 0, 0, 0, true}, 1.0, 2)};
  orvmerge::MergeOptions options;
  // By hand the second frame is 3 stops up, although its EXIF says 2; the hand-given value must
  // win.
  options.stops = std::vector<double>{0, 3};
  const MergedScene merged = MergeBrackets(frames, options);
  EXPECT_EQ(merged.response, "sRGB");
  EXPECT_EQ(merged.exposureSource, "--ev");
  EXPECT_NEAR(merged.frames[1].stops - merged.frames[0].stops, 3.0, 1e-9);

  // EXIF that says one exposure for frames 4 stops apart is not believed.
  std::vector<orvmerge::BracketFrame> same{Expose(scene, Shot{-2, 0, 0, 0, true}, 1.0, 1),
                                           Expose(scene, Shot{0, 0, 0, 0, true}, 1.0, 2),
                                           Expose(scene, Shot{2, 0, 0, 0, true}, 1.0, 3)};
  // Every frame now carries the middle frame's tags, so EXIF claims one exposure for all three.
  for (auto& f : same) f.tags = same[1].tags;
  const MergedScene measured = MergeBrackets(same, {});
  EXPECT_EQ(measured.exposureSource, "the pictures");
  // The measured spread must come near the true 4 stops, well past zero.
  EXPECT_GT(measured.frames[2].stops - measured.frames[0].stops, 3.0);
}

TEST(ExposureValues, StopsAndTags) {
  struct StopsCase {
    const char* text;
    std::vector<double> stops;  // empty: refused
  };
  for (const StopsCase& c : std::vector<StopsCase>{{"0,2,4", {0, 2, 4}},
                                                   {"-2,0,+2", {-2, 0, 2}},
                                                   {"-1.5,1.5", {-1.5, 1.5}},
                                                   {"0,,2", {}},
                                                   {"0,2,", {}},
                                                   {"two", {}},
                                                   {"0,nan", {}},
                                                   {"", {}}}) {
    std::string error;
    // A refused text gives nullopt and a non-empty error; an accepted one leaves the error empty.
    const auto stops = orvmerge::ParseStops(c.text, error);
    EXPECT_EQ(stops.value_or(std::vector<double>{}), c.stops) << c.text;
    EXPECT_EQ(error.empty(), stops.has_value()) << c.text;
  }
  std::string why;
  const std::vector<std::string> names{"a.jpg", "b.jpg"};
  // Time, aperture and ISO all count: 1/60 at f/8 ISO 100 against 1/60 at f/4 ISO 400 is 4 stops.
  const auto e = orvmerge::ExposuresFromTags({{1 / 60.0, 8, 100, 0, false}, {1 / 60.0, 4, 400, 0, false}}, names, why);
  ASSERT_TRUE(e);
  EXPECT_NEAR(std::log2((*e)[1] / (*e)[0]), 4.0, 1e-9);
  // Bias alone is taken when no frame has a time.
  const auto b = orvmerge::ExposuresFromTags({{0, 0, 0, -2, true}, {0, 0, 0, 2, true}}, names, why);
  ASSERT_TRUE(b);
  EXPECT_NEAR(std::log2((*b)[1] / (*b)[0]), 4.0, 1e-9);
  // The second frame has empty tags, so it is refused, and the reason names b.jpg.
  EXPECT_FALSE(orvmerge::ExposuresFromTags({{1 / 60.0, 8, 100, 0, false}, {}}, names, why));
  EXPECT_NE(why.find("b.jpg"), std::string::npos);
}

}  // namespace
