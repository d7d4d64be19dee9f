#pragma once
// Writes what a shown window displays to a PNG file, for people to look at.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <cstdio>
#include <vector>
#include <vigra/impex.hxx>
#include <vigra/stdimage.hxx>

inline bool WriteWindowScreenshot(Fl_Window& window, const char* path) {
  std::vector<unsigned char> rgb(size_t(window.w()) * window.h() * 3);
  window.make_current();
  fl_read_image(rgb.data(), 0, 0, window.w(), window.h());
  vigra::BRGBImage out(window.w(), window.h());
  for (int y = 0; y < window.h(); ++y)
    for (int x = 0; x < window.w(); ++x) {
      const unsigned char* p = &rgb[3 * (size_t(y) * window.w() + x)];
      out(x, y) = vigra::RGBValue<unsigned char>(p[0], p[1], p[2]);
    }
  try {
    vigra::exportImage(vigra::srcImageRange(out), vigra::ImageExportInfo(path));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", path, e.what());
    return false;
  }
  return true;
}

/// How the demos end: shows `window` and runs until it is closed, or with a
/// screenshot path lets it settle, writes the screenshot and reports (exit status).
inline int RunOrScreenshot(Fl_Window& window, const char* screenshot) {
  window.show();
  if (!screenshot) return Fl::run();
  for (int i = 0; i < 20; ++i) Fl::wait(0.05);
  window.redraw();
  Fl::flush();
  return WriteWindowScreenshot(window, screenshot) ? 0 : 1;
}
