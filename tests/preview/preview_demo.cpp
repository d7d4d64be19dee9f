// Shows a navigator and a preview side by side on a real HDR image, tone-mapped
// with the Receptor defaults and drawn through the display transform, for people
// to look at (not a test, not installed):
//   preview_demo [FILE.exr] [--zoom Z] [--screenshot FILE.png]
// Without --screenshot the window stays open: click or right-click the navigator,
// drag the preview, press "+" or "-" over it.
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <vigra/impex.hxx>
#include <vigra/multi_array.hxx>

#include "WindowScreenshot.h"
#include "mapping/ColourTables.h"
#include "mapping/OrvMappingStage.h"
#include "mapping/PostProcessing.h"
#include "mapping/receptorMappingUI.h"
#include "platform/DisplayProfile.h"
#include "preview/OrvPSImageNavigator.h"
#include "preview/OrvPSImageScroll.h"

namespace {

struct Source {
  int width = 0, height = 0;
  std::vector<float> rgb;  // linear, interleaved
  const float* At(int x, int y) const {
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    return &rgb[3 * (std::size_t(y) * width + x)];
  }
};

template <int N>
void ImportBands(const vigra::ImageImportInfo& info, Source& source) {
  vigra::MultiArray<2, vigra::TinyVector<float, N>> pixels(vigra::Shape2(info.width(), info.height()));
  vigra::importImage(info, pixels);
  for (int y = 0; y < info.height(); ++y)
    for (int x = 0; x < info.width(); ++x)
      for (int k = 0; k < 3; ++k) source.rgb.push_back(pixels(x, y)[N >= 3 ? k : 0]);
}

Source Read(const std::string& path) {
  const vigra::ImageImportInfo info(path.c_str());
  Source source;
  source.width = info.width();
  source.height = info.height();
  switch (info.numBands()) {
    case 1:
      ImportBands<1>(info, source);
      break;
    case 2:
      ImportBands<2>(info, source);
      break;
    case 3:
      ImportBands<3>(info, source);
      break;
    default:
      ImportBands<4>(info, source);
      break;
  }
  return source;
}

// The finest pyramid level from the source, as the plug-in's full-resolution read fills it.
void FillStage(const Source& source, OrvMappingStage& stage) {
  stage.BuildPyramid(source.width, source.height);
  OrvLevelImage& level = stage.FinestLevel();
  double minimum = DBL_MAX, maximum = 0;
  for (std::size_t i = 0; i < source.rgb.size(); i += 3) {
    const double l = (double(source.rgb[i]) + source.rgb[i + 1] + source.rgb[i + 2]) / 3;
    if (std::isfinite(l) && l > FLT_MIN) minimum = std::min(minimum, l), maximum = std::max(maximum, l);
  }
  if (minimum > maximum) minimum = maximum = FLT_MIN;
  const int left = -level.XMap()(0, 0);
  double total = 0;
  for (int y = 0; y < source.height; ++y) {
    float* row = level.Row(y) + left;
    for (int x = 0; x < source.width; ++x) {
      const float* p = source.At(x, y);
      double l = (double(p[0]) + p[1] + p[2]) / 3;
      l = !(l >= minimum) ? minimum : std::min(l, maximum);
      row[x] = float(std::log2(l));
      total += row[x];
    }
  }
  stage.SetStatistics({minimum, maximum, std::exp2(total / (double(source.width) * source.height))});
  stage.CompletePyramid();
}

struct Demo {
  const Source& source;
  OrvMappingStage& stage;
  receptorMappingUI& receptor;
  OrvPSImageNavigator& navigator;
  OrvPSImageScroll& preview;
  orv::Image overview;
  OrvPSImageScroll::DisplayImage display;

  // The source colours of a region of level k (2^k source pixels per level pixel).
  std::vector<float> SourceRegion(int k, int x0, int y0, int w, int h) const {
    std::vector<float> rgb;
    rgb.reserve(std::size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const float* p = source.At((x0 + x) << k, (y0 + y) << k);
        rgb.insert(rgb.end(), p, p + 3);
      }
    return rgb;
  }

  // The whole image at the size that fits the navigator; frames the tone curve.
  void RenderOverview() {
    int w = source.width, h = source.height, k = 0;
    const int fit = std::max(navigator.w(), navigator.h()) - 4;
    while (std::min(w, h) > fit) w = (w + 1) / 2, h = (h + 1) / 2, ++k;
    std::vector<OrvLevelImage> levels;
    stage.PrepareRegion(levels, {w, h}, {0, 0}, {w, h});
    stage.FillRegion(levels);
    vigra::BasicImage<float> output(w, h);
    receptor.ApplyOperator(output, levels, true);
    receptor.RebuildCurveTable();
    const std::vector<float> rgb = SourceRegion(k, 0, 0, w, h);
    std::vector<std::array<std::uint8_t, 4>> packed(std::size_t(w) * h);
    orv::MapToRGBE(*receptor.CurveTable(), receptor.Saturation(), output.data(), rgb.data(), packed.data(), w * h);
    overview.Resize(w, h);
    auto pixel = overview.Basic().Pixels().begin();
    for (const auto& p : packed) *pixel++ = OrvBasicImage::Pixel(p[0], p[1], p[2], p[3]);
    navigator.SetImage(overview);
    navigator.redraw();
  }

  // The visible region at the coarsest level that still has the displayed resolution,
  // scaled to the visible size.
  void RenderPreview() {
    const double s = 1 / preview.Zoom();
    const int k = std::max(0, int(std::floor(std::log2(s))));
    const double m = s / std::exp2(k);
    int wk = source.width, hk = source.height;
    for (int i = 0; i < k; ++i) wk = (wk + 1) / 2, hk = (hk + 1) / 2;
    const int x0 = std::min(int(m * preview.ScrollX()), wk - 1), y0 = std::min(int(m * preview.ScrollY()), hk - 1);
    const int w = std::max(1, std::min(wk - x0, int(m * preview.VisibleWidth())));
    const int h = std::max(1, std::min(hk - y0, int(m * preview.VisibleHeight())));
    std::vector<OrvLevelImage> levels;
    stage.PrepareRegion(levels, {wk, hk}, {x0, y0}, {w, h});
    stage.FillRegion(levels);
    vigra::BasicImage<float> output(w, h);
    receptor.ApplyOperator(output, levels, false);
    const std::vector<float> rgb = SourceRegion(k, x0, y0, w, h);
    std::vector<float> mapped(rgb.size());
    orv::MapToOutput(*receptor.CurveTable(), receptor.Saturation(), output.data(), rgb.data(), mapped.data(), w * h);
    const int vw = std::max(1, preview.VisibleWidth()), vh = std::max(1, preview.VisibleHeight());
    display.resize(vw, vh);
    for (int y = 0; y < vh; ++y)
      for (int x = 0; x < vw; ++x) {
        const float* p = &mapped[3 * (std::size_t(std::min(h - 1, y * h / vh)) * w + std::min(w - 1, x * w / vw))];
        display(x, y) = vigra::RGBValue<float>(p[0], p[1], p[2]);
      }
    preview.redraw();
  }

  // The frame placed in the navigator moves the preview there.
  void FollowFrame() {
    const double x = std::clamp(navigator.FrameX(), 0.0, std::max(0.0, 1 - navigator.FrameWidth()));
    const double y = std::clamp(navigator.FrameY(), 0.0, std::max(0.0, 1 - navigator.FrameHeight()));
    preview.ScrollToX(x);
    preview.ScrollToY(y);
    RenderPreview();
  }
};

void SendClick(Fl_Window& window, int x, int y) {
  for (int event : {FL_PUSH, FL_RELEASE}) {
    Fl::e_x = x;
    Fl::e_y = y;
    Fl::e_x_root = window.x() + x;
    Fl::e_y_root = window.y() + y;
    Fl::e_state = event == FL_PUSH ? FL_BUTTON1 : 0;
    Fl::e_keysym = FL_Button + FL_LEFT_MOUSE;
    Fl::handle(event, &window);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string path = ORV_SHARED_TESTDATA "/exr/MtTamWest.exr";
  const char* screenshot = nullptr;
  double zoom = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc)
      screenshot = argv[++i];
    else if (std::strcmp(argv[i], "--zoom") == 0 && i + 1 < argc)
      zoom = std::atof(argv[++i]);
    else
      path = argv[i];
  }
  Source source;
  try {
    source = Read(path);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "preview_demo: %s: %s\n", path.c_str(), e.what());
    return 1;
  }

  Fl::scheme("gtk+");
  Fl_Double_Window window(1000, 665, "Preview");
  OrvPSImageNavigator navigator(5, 5, 215, 130);
  navigator.box(FL_DOWN_BOX);
  OrvPSImageScroll preview(340, 5, 655, 655);
  preview.box(FL_DOWN_BOX);
  window.end();
  window.resizable(&preview);
  // The operator panel is built but not shown: it is the Receptor with its defaults.
  receptorMappingUI receptor(0, 0, 416, 470);

  OrvMappingStage stage;
  FillStage(source, stage);
  receptor.SetLogAverage(stage.LogAverage());
  receptor.SetMaximum(stage.Maximum());

  // Linear values in the document's sRGB primaries to the display's profile.
  orv::ColourTables colours;
  if (!orv::RebuildColourTables(orv::SrgbProfilePath(), colours))
    std::fprintf(stderr, "preview_demo: no display transform, showing linear values\n");
  navigator.SetDisplayTransform(&colours.display);
  preview.SetDisplayTransform(&colours.display);

  Demo demo{source, stage, receptor, navigator, preview, {}, {}};
  preview.SetDisplayImage(&demo.display);
  preview.scrolledX.connect(sigc::mem_fun(navigator, &OrvPSImageNavigator::SetFrameX));
  preview.scrolledY.connect(sigc::mem_fun(navigator, &OrvPSImageNavigator::SetFrameY));
  preview.visibleChanged.connect(sigc::mem_fun(navigator, &OrvPSImageNavigator::SetFrameSize));
  preview.scrollReleased.connect([&] { demo.RenderPreview(); });
  preview.viewChanged.connect([&](double, double, double, double) { demo.RenderPreview(); });
  navigator.frameMoveDone.connect([&] { demo.FollowFrame(); });

  demo.RenderOverview();
  preview.SetImageSize(source.width, source.height);
  preview.SetZoom(zoom);
  preview.ScrollToX(0.5 - 0.5 * preview.VisibleWidth() / preview.VirtualWidth());
  preview.ScrollToY(0.5 - 0.5 * preview.VisibleHeight() / preview.VirtualHeight());
  navigator.ShowFrame();  // as in the dialog: the part in view is marked from the start
  demo.RenderPreview();

  window.show();
  if (!screenshot) return Fl::run();
  for (int i = 0; i < 10; ++i) Fl::wait(0.05);
  // A click on the ridge left of centre opens the frame there and moves the preview to it.
  SendClick(window, navigator.DrawX() + navigator.DrawWidth() * 35 / 100,
            navigator.DrawY() + navigator.DrawHeight() * 45 / 100);
  for (int i = 0; i < 10; ++i) Fl::wait(0.05);
  window.redraw();
  Fl::flush();
  return WriteWindowScreenshot(window, screenshot) ? 0 : 1;
}
