/*
 * Places a pad inside its mother pad and canvas, and maps user coordinates to pixels for painting.
 * The constructor takes the corners as fractions of the current pad, which becomes the mother.
 * ResizePad turns them into absolute NDC, then into pixel geometry from the canvas size, then into
 * the linear factors that XtoAbsPixel and its companions use. Any change to range or size
 * therefore needs ResizePad again before painting. Primitives added with Add are painted in list
 * order by Paint with this pad made current, and log scales are applied by XtoPad and YtoPad
 * before the linear mapping.
 */
#include "TPad.h"

#include <cmath>
#include <vector>

#include "TCanvas.h"
#include "TError.h"
#include "TList.h"
#include "TVirtualX.h"

namespace {
// Pixel values stay inside the 16-bit range the back ends draw with.
const Double_t kMaxPixel = 32000;

// Rounds half up by flooring value + 0.5, so 2.5 gives 3 and -2.5 gives -2. Clamping keeps the
// later casts to SCoord_t in range.
Int_t ToPixel(Double_t value) {
   if (!(value > -kMaxPixel))
      return Int_t(-kMaxPixel); // also NaN
   if (value > kMaxPixel)
      return Int_t(kMaxPixel);
   return Int_t(std::floor(value + 0.5));
}

// Range width used for divisions: a degenerate range maps as if it were 1 wide.
Double_t Span(Double_t a, Double_t b) { return b != a ? b - a : 1; }
} // namespace

TPad::TPad() : fPrimitives(new TList) {}

TPad::TPad(const char *name, const char *title, Double_t xlow, Double_t ylow, Double_t xup, Double_t yup, Color_t color,
           Short_t bordersize, Short_t bordermode)
    : TPad() {
   SetName(name);
   SetTitle(title);
   // Without a current pad the error is reported and the pad is left with no mother or canvas, but
   // it still has an empty primitive list.
   if (!gPad) {
      Error("TPad::TPad", "You must create a TCanvas before creating a TPad");
      return;
   }
   fMother = gPad;
   // Registering in the canvas's fPads set lets the canvas know this pad; the destructor erases it
   // again so the set never keeps a destroyed pad.
   fCanvas = dynamic_cast<TCanvas *>(gPad->GetCanvas());
   if (fCanvas)
      fCanvas->fPads.insert(this);
   fXlowNDC = xlow;
   fYlowNDC = ylow;
   fWNDC = xup - xlow;
   fHNDC = yup - ylow;
   // A negative colour falls back to 0, a negative border size to 2, and border mode -2 to 0.
   SetFillColor(color < 0 ? 0 : color);
   fBorderSize = bordersize < 0 ? 2 : bordersize;
   fBorderMode = bordermode == -2 ? 0 : bordermode;
   ResizePad();
}

// Clear must run while fPrimitives still exists, because it walks the list to find and delete the
// owned primitives.
TPad::~TPad() {
   Clear();
   delete fPrimitives;
   fPrimitives = nullptr;
   if (fCanvas)
      fCanvas->fPads.erase(this);
   // The mother becomes current again rather than leaving no pad at all.
   if (gPad == this)
      gPad = fMother;
}

TVirtualPad *TPad::cd(Int_t) {
   gPad = this;
   return this;
}

void TPad::Clear(Option_t *) {
   if (!fPrimitives)
      return;
   // Detach first: an object deleted here may look at the list from its destructor.
   std::vector<TObject *> owned;
   // Only objects flagged kCanDelete are deleted; the others are just unlisted and stay alive.
   for (TObjLink *link = fPrimitives->FirstLink(); link; link = link->Next())
      if (link->GetObject() && link->GetObject()->TestBit(kCanDelete))
         owned.push_back(link->GetObject());
   fPrimitives->Clear();
   for (TObject *obj : owned)
      delete obj;
   fModified = kTRUE;
}

void TPad::Add(TObject *obj, Option_t *opt, Bool_t modified) {
   if (!obj || !fPrimitives)
      return;
   // With kMustCleanup set, the object's destructor calls TVirtualPad::RemoveFromAllPads, so a
   // deleted primitive does not stay in this list.
   obj->SetBit(kMustCleanup);
   // The same object may be added more than once, and each copy is painted.
   fPrimitives->Add(obj, opt);
   if (modified)
      fModified = kTRUE;
}

void TPad::RecursiveRemove(TObject *obj) {
   if (!fPrimitives)
      return;
   while (fPrimitives->Remove(obj)) {
   }
}

TVirtualPad *TPad::GetCanvas() const { return fCanvas; }

// Does nothing for a pad without a canvas or for a pad that is its own canvas.
void TPad::Update() {
   if (fCanvas && fCanvas != this)
      fCanvas->Update();
}

// gPad is switched so that the primitives' Paint methods, which draw through gPad, land in this
// pad, and the caller's current pad is restored afterwards. Each primitive receives the option
// stored with it by Add.
void TPad::Paint(Option_t *) {
   TVirtualPad *saved = gPad;
   gPad = this;
   PaintBorder(GetFillColor(), kTRUE);
   for (TObjLink *link = fPrimitives->FirstLink(); link; link = link->Next())
      if (link->GetObject())
         link->GetObject()->Paint(link->GetOption());
   fModified = kFALSE;
   gPad = saved;
}

// A fill style of 0 draws nothing; otherwise the whole user range, from (fX1, fY1) to (fX2, fY2),
// is filled with color.
void TPad::PaintBorder(Color_t color, Bool_t) {
   if (GetFillStyle() == 0)
      return;
   gVirtualX->SetFillColor(color);
   gVirtualX->SetFillStyle(GetFillStyle());
   gVirtualX->DrawBox(XtoAbsPixel(fX1), YtoAbsPixel(fY1), XtoAbsPixel(fX2), YtoAbsPixel(fY2), TVirtualX::kFilled);
}

UInt_t TPad::GetWw() const { return fCanvas ? fCanvas->GetWw() : 0; }

UInt_t TPad::GetWh() const { return fCanvas ? fCanvas->GetWh() : 0; }

void TPad::SetCanvasSize(UInt_t ww, UInt_t wh) {
   if (fCanvas)
      fCanvas->SetCanvasSize(ww, wh);
}

// Example: the mother spans absolute NDC 0..1, the canvas is 800 pixels wide, and this pad has
// fXlowNDC 0.5 and fWNDC 0.5. That gives fAbsXlowNDC 0.5, fPixelLeft 400 and fPixelW 400. With
// range 0..10, fXtoPixel is 40 and fXtoAbsPixelk is 400, so x = 5 maps to pixel 600.
void TPad::ResizePad(Option_t *) {
   const TPad *mother = dynamic_cast<const TPad *>(fMother);
   if (mother) {
      fAbsXlowNDC = mother->fAbsXlowNDC + fXlowNDC * mother->fAbsWNDC;
      fAbsYlowNDC = mother->fAbsYlowNDC + fYlowNDC * mother->fAbsHNDC;
      fAbsWNDC = fWNDC * mother->fAbsWNDC;
      fAbsHNDC = fHNDC * mother->fAbsHNDC;
   } else {
      fAbsXlowNDC = fXlowNDC;
      fAbsYlowNDC = fYlowNDC;
      fAbsWNDC = fWNDC;
      fAbsHNDC = fHNDC;
   }
   // Without a canvas both sizes are 0, so every factor is 0 and all points map to pixel (0, 0).
   const Double_t ww = GetWw();
   const Double_t wh = GetWh();
   fPixelLeft = fAbsXlowNDC * ww;
   fPixelBottom = (1 - fAbsYlowNDC) * wh;
   fPixelW = fAbsWNDC * ww;
   fPixelH = fAbsHNDC * wh;

   fXtoPixel = fPixelW / Span(fX1, fX2);
   fXtoPixelk = -fXtoPixel * fX1;
   fXtoAbsPixelk = fPixelLeft + fXtoPixelk;
   // Pixel rows grow downwards, hence the negative factor. With wh 600 and y range 0..1, fYtoPixel
   // is -600 and fYtoAbsPixelk is 600, so y = 0 lands on row 600 and y = 1 on row 0.
   fYtoPixel = -fPixelH / Span(fY1, fY2);
   fYtoPixelk = fPixelH - fYtoPixel * fY1;
   fYtoAbsPixelk = fPixelBottom - fYtoPixel * fY1;
}

void TPad::Range(Double_t x1, Double_t y1, Double_t x2, Double_t y2) {
   fX1 = x1;
   fY1 = y1;
   fX2 = x2;
   fY2 = y2;
   fUxmin = x1;
   fUymin = y1;
   fUxmax = x2;
   fUymax = y2;
   ResizePad();
   fModified = kTRUE;
}

// Changes only the axis limits, not the coordinate mapping, so ResizePad is not needed.
void TPad::RangeAxis(Double_t xmin, Double_t ymin, Double_t xmax, Double_t ymax) {
   fUxmin = xmin;
   fUymin = ymin;
   fUxmax = xmax;
   fUymax = ymax;
   fModified = kTRUE;
}

void TPad::GetRange(Double_t &x1, Double_t &y1, Double_t &x2, Double_t &y2) {
   x1 = fX1;
   y1 = fY1;
   x2 = fX2;
   y2 = fY2;
}

// Only marks the pad modified: log scaling is applied in XtoPad, whose output then goes through
// the unchanged linear factors.
void TPad::SetLogx(Int_t value) {
   fLogx = value;
   fModified = kTRUE;
}

void TPad::SetLogy(Int_t value) {
   fLogy = value;
   fModified = kTRUE;
}

Int_t TPad::XtoAbsPixel(Double_t x) const { return ToPixel(fXtoAbsPixelk + x * fXtoPixel); }
Int_t TPad::YtoAbsPixel(Double_t y) const { return ToPixel(fYtoAbsPixelk + y * fYtoPixel); }
Int_t TPad::XtoPixel(Double_t x) const { return ToPixel(fXtoPixelk + x * fXtoPixel); }
Int_t TPad::YtoPixel(Double_t y) const { return ToPixel(fYtoPixelk + y * fYtoPixel); }
Int_t TPad::UtoPixel(Double_t u) const { return ToPixel(u * fPixelW); }
Int_t TPad::VtoPixel(Double_t v) const { return ToPixel((1 - v) * fPixelH); }

// Inverse of XtoPixel. Example: range 0..10 over 400 pixels turns px = 200 into 5. A zero or
// negative width is treated as 1 pixel.
Double_t TPad::PixeltoX(Int_t px) { return fX1 + px * Span(fX1, fX2) / (fPixelW > 0 ? fPixelW : 1); }

Double_t TPad::PixeltoY(Int_t py) { return fY1 - py * Span(fY1, fY2) / (fPixelH > 0 ? fPixelH : 1); }

Double_t TPad::AbsPixeltoX(Int_t px) { return PixeltoX(Int_t(px - fPixelLeft)); }

Double_t TPad::AbsPixeltoY(Int_t py) { return PixeltoY(Int_t(py - fPixelBottom)); }

// In log mode this gives 10^x, so 2 becomes 100; values of 50 or more are returned unchanged.
Double_t TPad::PadtoX(Double_t x) const { return fLogx && x < 50 ? std::pow(10.0, x) : x; }

Double_t TPad::PadtoY(Double_t y) const { return fLogy && y < 50 ? std::pow(10.0, y) : y; }

// Values that have no logarithm land far below any visible range.
Double_t TPad::XtoPad(Double_t x) const {
   if (!fLogx)
      return x;
   return x > 0 ? std::log10(x) : -50;
}

Double_t TPad::YtoPad(Double_t y) const {
   if (!fLogy)
      return y;
   return y > 0 ? std::log10(y) : -50;
}

void TPad::PaintBox(Double_t x1, Double_t y1, Double_t x2, Double_t y2, Option_t *) {
   // Draws hollow when the back end's current fill style is 0.
   const TVirtualX::EBoxMode mode = gVirtualX->GetFillStyle() == 0 ? TVirtualX::kHollow : TVirtualX::kFilled;
   gVirtualX->DrawBox(XtoAbsPixel(x1), YtoAbsPixel(y1), XtoAbsPixel(x2), YtoAbsPixel(y2), mode);
}

void TPad::PaintFillArea(Int_t n, Double_t *x, Double_t *y, Option_t *) {
   // Fewer than three points enclose no area, so nothing is drawn.
   if (n < 3)
      return;
   std::vector<TPoint> points(n);
   for (Int_t i = 0; i < n; ++i)
      points[i] = TPoint(SCoord_t(XtoAbsPixel(x[i])), SCoord_t(YtoAbsPixel(y[i])));
   gVirtualX->DrawFillArea(n, points.data());
}

void TPad::PaintLine(Double_t x1, Double_t y1, Double_t x2, Double_t y2) {
   gVirtualX->DrawLine(XtoAbsPixel(x1), YtoAbsPixel(y1), XtoAbsPixel(x2), YtoAbsPixel(y2));
}

void TPad::PaintPolyLine(Int_t n, Double_t *x, Double_t *y, Option_t *) {
   // Fewer than two points make no segment.
   if (n < 2)
      return;
   std::vector<TPoint> points(n);
   for (Int_t i = 0; i < n; ++i)
      points[i] = TPoint(SCoord_t(XtoAbsPixel(x[i])), SCoord_t(YtoAbsPixel(y[i])));
   gVirtualX->DrawPolyLine(n, points.data());
}

void TPad::PaintPolyMarker(Int_t n, Double_t *x, Double_t *y, Option_t *) {
   // Taking min and max lets a reversed range still work. Markers outside the range are dropped
   // rather than moved onto its edge.
   const Double_t xlow = std::min(fX1, fX2), xup = std::max(fX1, fX2);
   const Double_t ylow = std::min(fY1, fY2), yup = std::max(fY1, fY2);
   std::vector<TPoint> points;
   for (Int_t i = 0; i < n; ++i) {
      if (x[i] < xlow || x[i] > xup || y[i] < ylow || y[i] > yup)
         continue;
      points.emplace_back(SCoord_t(XtoAbsPixel(x[i])), SCoord_t(YtoAbsPixel(y[i])));
   }
   if (!points.empty())
      gVirtualX->DrawPolyMarker(Int_t(points.size()), points.data());
}

void TPad::PaintText(Double_t x, Double_t y, const char *text) {
   if (!text)
      return;
   // The text angle and size come from the back end's current state, so they must be set before
   // this call.
   gVirtualX->DrawText(XtoAbsPixel(x), YtoAbsPixel(y), gVirtualX->GetTextAngle(), gVirtualX->GetTextMagnitude(), text,
                       TVirtualX::kClear);
}
