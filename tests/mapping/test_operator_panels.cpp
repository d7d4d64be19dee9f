// The Simplex and Receptor panels as operators: their output, the curve framed
// by the overview, Defaults, and their settings.
#include <gtest/gtest.h>

#include <cmath>

#include "image/LogLuminanceHistogram.h"
#include "mapping/AutoLevels.h"
#include "mapping/PostProcessing.h"
#include "mapping/Pyramid.h"
#include "mapping/ReceptorOperator.h"
#include "mapping/SimplexOperator.h"
#include "mapping/ToneCurve.h"
#include "mapping/receptorMappingUI.h"
#include "mapping/simplexMappingUI.h"

namespace {

// The region list of the whole w × h image, sample (x, y) = value(x, y).
template <class Value>
std::vector<OrvLevelImage> WholeImage(int w, int h, Value value) {
  // Fills a log2 image from value, builds its pyramid with default options, then cuts it with the
  // full size {w, h} at origin {0, 0}, so each test gets a level list covering the whole image.
  vigra::BasicImage<float> log2(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) log2(x, y) = value(x, y);
  return orv::CutRegion(orv::BuildPyramid(log2, {}), {}, {w, h}, {0, 0}, {w, h});
}

// Half-stop steps across x and quarter-stop steps down y are exact binary fractions, so every
// sample is exact in float and the equality checks on it can hold.
float Ramp(int x, int y) { return -6.0f + 0.5f * x + 0.25f * y; }  // −6 … 2 on 12 × 11

TEST(OperatorPanels, SimplexOverviewFramesTheCurveBetweenBlackAndWhite) {
  simplexMappingUI panel(0, 25, 416, 350);
  const auto levels = WholeImage(12, 11, Ramp);
  vigra::BasicImage<float> output(12, 11);
  // The Simplex operator passes the log2 input through unchanged, as the loop asserts; the same
  // call also sets the data range and the histogram display limits checked next.
  panel.ApplyOperator(output, levels, true);
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 12; ++x) ASSERT_EQ(output(x, y), Ramp(x, y));
  EXPECT_EQ(panel.DataMin(), -6.0);
  EXPECT_EQ(panel.DataMax(), 2.0);
  EXPECT_DOUBLE_EQ(panel.histogramDisplay->GetDisplayMin(), -6.0);
  EXPECT_DOUBLE_EQ(panel.histogramDisplay->GetDisplayMax(), 2.0);

  // Bin 0 and bin NbinsX + 1 are ROOT's underflow and overflow bins, holding the curve beyond its
  // two ends: about −8 and 0, eight stops apart just as the −6 … 2 data range is.
  panel.RebuildCurveTable();
  const TH1D& table = *panel.CurveTable();
  EXPECT_STREQ(table.GetName(), "curve_histogram");
  EXPECT_NEAR(table.GetBinContent(0), -8.0, 0.01);
  EXPECT_NEAR(table.GetBinContent(table.GetNbinsX() + 1), 0.0, 0.01);

  // The smallest overview value maps to black, the largest to white × colour ratio.
  const float rgb[3] = {1, 2, 3};
  float black[3], white[3];
  const float lo = -6.0f, hi = 2.0f;
  // Each call maps one sample, the last argument; the output scale reaches 65535, and white's
  // first channel lands near 65535 / 2.0001, about 32766.
  orv::MapToOutput(table, panel.Saturation(), &lo, rgb, black, 1);
  orv::MapToOutput(table, panel.Saturation(), &hi, rgb, white, 1);
  EXPECT_NEAR(black[0], 0.0f, 20.0f);
  EXPECT_NEAR(white[0], 65535.0f / 2.0001f, 30.0f);
}

TEST(OperatorPanels, UniformOverviewKeepsTheCurveAndStaysFinite) {
  simplexMappingUI panel(0, 25, 416, 350);
  const auto levels = WholeImage(5, 5, [](int, int) { return -3.0f; });
  vigra::BasicImage<float> output(5, 5);
  panel.ApplyOperator(output, levels, true);
  panel.RebuildCurveTable();
  // The loop covers underflow and overflow too: with every sample at −3 the data range has zero
  // width, yet every entry must stay finite.
  for (int bin = 0; bin <= panel.CurveTable()->GetNbinsX() + 1; ++bin)
    ASSERT_TRUE(std::isfinite(panel.CurveTable()->GetBinContent(bin)));
  const float rgb[3] = {0.5f, 0.5f, 0.5f};
  float out[3];
  const float value = -3.0f;
  orv::MapToOutput(*panel.CurveTable(), 1.0, &value, rgb, out, 1);
  EXPECT_TRUE(std::isfinite(out[0]));
}

TEST(OperatorPanels, BlackAndWhiteFollowTheEndPointsAndStayFiniteAtZero) {
  simplexMappingUI panel(0, 25, 416, 350);
  auto levels = WholeImage(12, 11, Ramp);
  vigra::BasicImage<float> output(12, 11);
  panel.ApplyOperator(output, levels, true);
  std::vector<orv::Curve::Point> points = panel.curveEditor->GetCurve().points;
  // Moving the last point from the data maximum 2 to 1.5 gives a white factor of 1.5 / 2 = 0.75;
  // the first point is untouched, so black stays 1.
  points.back().x = 1.5;
  panel.curveEditor->SetPoints(points);
  panel.UpdateBlackWhite();
  EXPECT_NEAR(panel.WhiteFactor(), 0.75, 1e-12);
  EXPECT_NEAR(panel.BlackFactor(), 1.0, 1e-12);

  // A range ending at exactly 0 gives no ratio: the factor stays finite.
  levels = WholeImage(12, 11, [](int x, int) { return x < 6 ? -4.0f : 0.0f; });
  panel.ApplyOperator(output, levels, true);
  panel.UpdateBlackWhite();
  EXPECT_TRUE(std::isfinite(panel.WhiteFactor()));
  EXPECT_TRUE(std::isfinite(panel.BlackFactor()));
}

TEST(OperatorPanels, DefaultsRestoreParametersAndEmitOnce) {
  receptorMappingUI receptor(0, 25, 416, 390);
  simplexMappingUI simplex(0, 25, 416, 350);
  int receptorSignals = 0, simplexSignals = 0;
  receptor.paramsChanged.connect([&] { ++receptorSignals; });
  simplex.paramsChanged.connect([&] { ++simplexSignals; });
  // Both counters are connected before these edits and must read 1 afterwards, so the setters
  // together with Defaults announce only one change per panel.
  receptor.compressionControl->value(9.0);
  receptor.SetSaturation(0.4);
  simplex.SetSaturation(1.6);
  receptor.defaultsButton->do_callback();
  simplex.defaultsButton->do_callback();
  EXPECT_EQ(receptorSignals, 1);
  EXPECT_EQ(simplexSignals, 1);
  EXPECT_EQ(receptor.Parameters().compression, 5.0);
  EXPECT_EQ(receptor.Parameters().brightness, 5.0);
  EXPECT_EQ(receptor.Saturation(), 1.0);
  EXPECT_EQ(simplex.Saturation(), 1.0);
}

TEST(OperatorPanels, ReceptorMapsWithItsControlsAndTheSourceStatistics) {
  receptorMappingUI panel(0, 25, 416, 390);
  panel.compressionControl->value(3.0);
  panel.brightnessControl->value(8.0);
  panel.SetStatistics({0.0, 300.0, 0.7});
  const auto levels = WholeImage(6, 4, Ramp);
  vigra::BasicImage<float> output(6, 4), expected(6, 4);
  panel.ApplyOperator(output, levels, false);
  // The free function, given the same compression 3, brightness 8 and statistics, must match the
  // panel bit for bit, so the panel's output comes only from these values.
  orv::ApplyReceptor(expected, levels, {3.0, 8.0}, {0.0, 300.0, 0.7});
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(output(x, y), expected(x, y));
}

TEST(OperatorPanels, SettingsRoundTripKeepsRealsRealAndIntegersInteger) {
  receptorMappingUI receptor(0, 25, 416, 390);
  simplexMappingUI simplex(0, 25, 416, 350);
  receptor.compressionControl->value(3.7);
  receptor.brightnessControl->value(6.0);
  receptor.SetSaturation(0.8);
  receptor.pointLinkage->SetLinkage(0);
  receptor.curveEditor->SetLinkage(0);
  simplex.SetSaturation(1.2);

  // ordered_json keeps insertion order, so the key list below checks the order Save writes, and
  // each dump() comparison depends on it too.
  nlohmann::ordered_json operators = nlohmann::ordered_json::object();
  simplex.Save(operators);
  receptor.Save(operators);
  const auto& post = operators["Receptor"]["PostProcessing"];
  std::vector<std::string> keys;
  for (auto it = post.begin(); it != post.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"Black", "White", "Curve", "LeftAxisScaling", "CurvePL", "Saturation"}));
  EXPECT_TRUE(post["Black"].is_number_float());
  EXPECT_TRUE(post["Saturation"].is_number_float());
  EXPECT_TRUE(post["LeftAxisScaling"].is_number_integer());
  EXPECT_EQ(post["CurvePL"], 0);
  // A whole value written as 6.0 must stay a float in JSON, because Load treats an integer in a
  // real's place as absent, as the last checks show.
  EXPECT_TRUE(operators["Receptor"]["ToneMapping"]["Brightness"].is_number_float()) << "6.0 stays a real";

  receptorMappingUI receptorAgain(0, 25, 416, 390);
  simplexMappingUI simplexAgain(0, 25, 416, 350);
  receptorAgain.Load(operators);
  simplexAgain.Load(operators);
  nlohmann::ordered_json again = nlohmann::ordered_json::object();
  simplexAgain.Save(again);
  receptorAgain.Save(again);
  // Fresh panels loaded from the document must save it back byte for byte, so nothing Save writes
  // is lost or reshaped by Load.
  EXPECT_EQ(again.dump(), operators.dump());

  // A document without the operator's member changes nothing.
  receptorAgain.Load(nlohmann::ordered_json::object());
  // Here the Simplex member is missing and Receptor is a plain number; both loads keep the earlier
  // values.
  simplexAgain.Load({{"Receptor", 1}});
  EXPECT_EQ(receptorAgain.Parameters().compression, 3.7);
  EXPECT_EQ(simplexAgain.Saturation(), 1.2);
  // An integer where a real belongs counts as absent.
  receptorAgain.Load({{"Receptor", {{"ToneMapping", {{"Compression", 2}, {"Brightness", 1.5}}}}}});
  EXPECT_EQ(receptorAgain.Parameters().compression, 3.7);
  EXPECT_EQ(receptorAgain.Parameters().brightness, 1.5);
}

TEST(OperatorPanels, ParameterAreaStaysCentredWhenThePanelGrows) {
  receptorMappingUI panel(0, 25, 416, 390);
  const int width = panel.parameterArea->w();
  panel.resize(0, 25, 616, 390);
  // The area keeps its width, and its x becomes (616 − width) / 2 with integer division, centring
  // it in a panel that starts at x 0.
  EXPECT_EQ(panel.parameterArea->x(), (616 - width) / 2);
  EXPECT_EQ(panel.parameterArea->w(), width);
}

}  // namespace

namespace {

// The parameter defaults and the settings functions stand without a panel:
// a fresh panel saves exactly what they write.
TEST(OperatorPanels, FreshPanelsSaveWhatTheDefaultParametersWrite) {
  receptorMappingUI receptor(0, 25, 416, 390);
  simplexMappingUI simplex(0, 25, 416, 350);
  nlohmann::ordered_json viaPanels = nlohmann::ordered_json::object(), direct = nlohmann::ordered_json::object();
  receptor.Save(viaPanels);
  simplex.Save(viaPanels);
  // Default-constructed parameters stand for a fresh panel; both documents are written Receptor
  // first, then Simplex, because the dumps compare key order as well.
  orv::WriteReceptor(direct, {}, {});
  orv::WriteSimplex(direct, {});
  EXPECT_EQ(viaPanels.dump(), direct.dump());

  // Reading into values and showing them is what Load does.
  nlohmann::ordered_json changed = direct;
  changed["Receptor"]["ToneMapping"]["Brightness"] = 7.5;
  // The curve is stored as flat x, y pairs: these six numbers read back as the three points (0,
  // 0.25), (0.5, 0.5) and (1, 0.75).
  changed["Receptor"]["PostProcessing"]["Curve"] = {0.0, 0.25, 0.5, 0.5, 1.0, 0.75};
  changed["Receptor"]["PostProcessing"]["Saturation"] = 1.25;
  orv::ReceptorParameters parameters;
  orv::PostProcessingParameters post;
  orv::ReadReceptor(changed, parameters, post);
  EXPECT_EQ(parameters.brightness, 7.5);
  EXPECT_EQ(post.curve.points.size(), 3u);
  receptor.Load(changed);
  nlohmann::ordered_json saved = nlohmann::ordered_json::object(), written = nlohmann::ordered_json::object();
  receptor.Save(saved);
  orv::WriteReceptor(written, parameters, post);
  // Load followed by Save must equal writing the values ReadReceptor produced, so Load adds
  // nothing to what it reads.
  EXPECT_EQ(saved.dump(), written.dump());
}

}  // namespace

namespace {

// The panel frames its curve with its widgets; the numerics frame the same
// values without any: the tables agree entry for entry.
TEST(OperatorPanels, TheCurveTableFromAnOverviewNeedsNoWidget) {
  struct Case {
    float (*value)(int, int);
    double black, white;
  } cases[] = {
      {Ramp, 1.0, 1.0}, {Ramp, 1.25, 0.5}, {[](int x, int y) { return -9.0f + 0.75f * x - 0.1f * y; }, 0.8, 1.0}};
  for (const Case& c : cases) {
    simplexMappingUI panel(0, 25, 416, 350);
    nlohmann::ordered_json settings = nlohmann::ordered_json::object();
    panel.Save(settings);
    settings["Simplex"]["PostProcessing"]["Black"] = c.black;
    settings["Simplex"]["PostProcessing"]["White"] = c.white;
    // Black and White reach the panel through its settings, so the parameters taken next are the
    // panel's own, not copies set beside it.
    panel.Load(settings);
    orv::PostProcessingParameters post = panel.PostProcessing();

    vigra::BasicImage<float> output(12, 11);
    panel.ApplyOperator(output, WholeImage(12, 11, c.value), true);
    panel.RebuildCurveTable();
    // FrameToneCurve gets only the parameters and the operator's output, yet its table must match
    // the panel's in bin count, axis limits and every bin.
    const auto table = orv::FrameToneCurve(post, output);

    const TH1D& shown = *panel.CurveTable();
    ASSERT_EQ(table->GetNbinsX(), shown.GetNbinsX()) << c.black << ", " << c.white;
    EXPECT_EQ(table->GetXaxis()->GetXmin(), shown.GetXaxis()->GetXmin());
    EXPECT_EQ(table->GetXaxis()->GetXmax(), shown.GetXaxis()->GetXmax());
    for (int bin = 0; bin <= table->GetNbinsX() + 1; ++bin)
      ASSERT_EQ(table->GetBinContent(bin), shown.GetBinContent(bin)) << "bin " << bin;
  }
}

}  // namespace

namespace {

// "Auto" in a panel: one announced edit, the numerics' choice, and ordinary
// state that a saved document brings back.
TEST(OperatorPanels, AutoIsOneEditThatSavesAndLoadsLikeAnyOther) {
  simplexMappingUI panel(0, 25, 416, 350);
  int signals = 0;
  panel.mappingChanged.connect([&] { ++signals; });
  const std::string fresh = [&] {
    nlohmann::ordered_json settings = nlohmann::ordered_json::object();
    panel.Save(settings);
    return settings.dump();
  }();
  // Before any ApplyOperator the panel has no output to measure, so Auto must change nothing and
  // emit no signal.
  panel.autoLevelsButton->do_callback();
  EXPECT_EQ(signals, 0) << "no overview yet: nothing to measure";

  // A dim ramp and one bright sample far above it.
  const auto scene = [](int x, int y) { return x == 0 && y == 0 ? 9.0f : -7.0f + 0.1f * x + 0.05f * y; };
  const auto levels = WholeImage(60, 40, scene);
  vigra::BasicImage<float> output(60, 40);
  panel.ApplyOperator(output, levels, true);
  panel.autoLevelsButton->do_callback();
  EXPECT_EQ(signals, 1);

  LogLuminanceHistogram record;
  // Rebuilds what Auto measures, a luminance histogram of the output, and runs AutoLevels on
  // default parameters, so the panel's factors must equal these exactly.
  orv::FillLuminanceHistogram(*record.Histogram(), output, orv::MeasureOutput(output));
  const orv::PostProcessingParameters expected = orv::AutoLevels(*record.Histogram(), orv::PostProcessingParameters{});
  EXPECT_DOUBLE_EQ(panel.BlackFactor(), expected.black);
  EXPECT_DOUBLE_EQ(panel.WhiteFactor(), expected.white);
  EXPECT_LT(panel.DisplayMax(), 1.0) << "the bright sample at 9 no longer sets white";
  EXPECT_DOUBLE_EQ(panel.histogramDisplay->GetDisplayMax(), panel.DisplayMax());
  EXPECT_EQ(panel.curveEditor->GetCurve().points.size(), expected.curve.points.size());

  nlohmann::ordered_json settings = nlohmann::ordered_json::object();
  panel.Save(settings);
  // Auto must have changed the saved state, or the reload below would prove nothing.
  EXPECT_NE(settings.dump(), fresh);
  simplexMappingUI again(0, 25, 416, 350);
  again.Load(settings);
  vigra::BasicImage<float> outputAgain(60, 40);
  again.ApplyOperator(outputAgain, levels, true);
  // The reloaded panel, given the same levels, must frame the same curve as the one that pressed
  // Auto, so Save keeps everything Auto set.
  panel.RebuildCurveTable();
  again.RebuildCurveTable();
  const TH1D &table = *panel.CurveTable(), &tableAgain = *again.CurveTable();
  ASSERT_EQ(table.GetNbinsX(), tableAgain.GetNbinsX());
  for (int bin = 0; bin <= table.GetNbinsX() + 1; ++bin)
    ASSERT_NEAR(table.GetBinContent(bin), tableAgain.GetBinContent(bin), 1e-9) << "bin " << bin;
}

}  // namespace
