// A view: a rectangle that draws into a raster, and holds child views.
//
// The host gives each module view a canvas; views without one (the panel's
// children) keep their state but drawing on them changes no pixels. Every
// call a module makes is written to the draw-call log when it is on.
//
// The calls modules make by the million (points, short lines, line-array
// lines, small rectangles) are defined here, so that a module's loop
// compiles them in place: the log test, the colour and the common cases of
// the canvas. Writing the log and the canvas's long ways stay out of line.
#pragma once

#include <string>
#include <vector>

#include "Canvas.h"
#include "Font.h"
#include "GraphicsDefs.h"
#include "Point.h"
#include "Rect.h"
#include "SupportDefs.h"
#include "Trace.h"

class BBitmap;
class BWindow;

namespace umbra {
struct ViewHooks;
}

enum {
  B_FOLLOW_LEFT = 0x0001,
  B_FOLLOW_TOP = 0x0010,
  B_FOLLOW_LEFT_TOP = 0x1212,
  B_WILL_DRAW = 0x20000000,
};

class BView {
 public:
  BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
  virtual ~BView();  // deletes the children
  BView(const BView&) = delete;
  BView& operator=(const BView&) = delete;

  const char* Name() const { return fName.c_str(); }
  BRect Frame() const { return fFrame; }
  BRect Bounds() const { return BRect(0, 0, fFrame.Width(), fFrame.Height()); }
  uint32 ResizingMode() const { return fResizingMode; }
  uint32 Flags() const { return fFlags; }
  BWindow* Window() const;
  BView* Parent() const { return fParent; }

  void AddChild(BView* child);
  bool RemoveChild(BView* child);
  int32 CountChildren() const { return static_cast<int32>(fChildren.size()); }
  BView* ChildAt(int32 index) const;
  void ResizeTo(float width, float height);
  void MoveTo(float x, float y);

  virtual void SetHighColor(rgb_color color);
  void SetHighColor(uchar r, uchar g, uchar b, uchar a = 255) { SetHighColor(rgb_color{r, g, b, a}); }
  rgb_color HighColor() const { return fHigh; }
  virtual void SetLowColor(rgb_color color);
  void SetLowColor(uchar r, uchar g, uchar b, uchar a = 255) { SetLowColor(rgb_color{r, g, b, a}); }
  rgb_color LowColor() const { return fLow; }
  virtual void SetViewColor(rgb_color color);
  void SetViewColor(uchar r, uchar g, uchar b, uchar a = 255) { SetViewColor(rgb_color{r, g, b, a}); }
  rgb_color ViewColor() const { return fViewColor; }

  virtual void SetFont(const BFont* font, uint32 mask = B_FONT_ALL);
  void GetFont(BFont* font) const { *font = fFont; }
  void GetFontHeight(font_height* height) const { fFont.GetHeight(height); }
  float StringWidth(const char* text) const { return fFont.StringWidth(text); }

  void FillRect(BRect rect, const pattern& p = B_SOLID_HIGH);
  void StrokeRect(BRect rect, const pattern& p = B_SOLID_HIGH);
  void StrokeLine(BPoint start, BPoint end, const pattern& p = B_SOLID_HIGH);
  // From the pen location, which then moves to end.
  void StrokeLine(BPoint end, const pattern& p = B_SOLID_HIGH);
  void MovePenTo(BPoint point) { fPen = point; }
  BPoint PenLocation() const { return fPen; }
  void FillArc(BPoint center, float xRadius, float yRadius, float start, float span,
               const pattern& p = B_SOLID_HIGH);
  void FillArc(BRect rect, float start, float span, const pattern& p = B_SOLID_HIGH);
  void FillEllipse(BRect rect, const pattern& p = B_SOLID_HIGH);
  void FillEllipse(BPoint center, float xRadius, float yRadius, const pattern& p = B_SOLID_HIGH);
  void FillPolygon(const BPoint* points, int32 count, const pattern& p = B_SOLID_HIGH);
  void StrokePolygon(const BPoint* points, int32 count, bool closed = true,
                     const pattern& p = B_SOLID_HIGH);

  // A batch of lines, each with its own colour.
  void BeginLineArray(int32 count);
  void AddLine(BPoint start, BPoint end, rgb_color color);
  void EndLineArray();

  void CopyBits(BRect source, BRect destination);
  void DrawBitmapAsync(const BBitmap* bitmap, BRect source, BRect destination);
  void DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination);
  void Sync() const;

 private:
  // The host places a view on its canvas and in its window.
  friend struct umbra::ViewHooks;

  uint32 PixelOf(const pattern& p) const { return is_low_pattern(p) ? fLowPixel : fHighPixel; }
  // The log lines of the inline calls.
  [[gnu::cold, gnu::noinline]] static void LogRect(const char* keyword, BRect rect, const pattern& p);
  [[gnu::cold, gnu::noinline]] static void LogLine(BPoint start, BPoint end, const pattern& p);
  [[gnu::cold, gnu::noinline]] static void LogAddLine(BPoint start, BPoint end, rgb_color color);

  std::string fName;
  BRect fFrame;
  uint32 fResizingMode;
  uint32 fFlags;
  BView* fParent = nullptr;
  BWindow* fWindow = nullptr;
  std::vector<BView*> fChildren;
  rgb_color fHigh{0, 0, 0, 255};
  rgb_color fLow{255, 255, 255, 255};
  uint32 fHighPixel = 0;  // fHigh and fLow as opaque canvas pixels, kept
  uint32 fLowPixel = 0;   // by the constructor and the colour setters
  rgb_color fViewColor{216, 216, 216, 255};
  bool fViewColorSet = false;
  BFont fFont;
  BPoint fPen;
  umbra::Canvas* fCanvas = nullptr;
  int32 fLineArrayLeft = 0;
};

inline void BView::FillRect(BRect rect, const pattern& p) {
  if (umbra::trace::active()) [[unlikely]]
    LogRect("fillrect", rect, p);
  if (fCanvas) fCanvas->FillRect(rect, PixelOf(p));
}

inline void BView::StrokeLine(BPoint start, BPoint end, const pattern& p) {
  if (umbra::trace::active()) [[unlikely]]
    LogLine(start, end, p);
  if (fCanvas) fCanvas->StrokeLine(start, end, PixelOf(p));
  fPen = end;
}

inline void BView::StrokeLine(BPoint end, const pattern& p) { StrokeLine(fPen, end, p); }

inline void BView::AddLine(BPoint start, BPoint end, rgb_color color) {
  if (umbra::trace::active()) [[unlikely]]
    LogAddLine(start, end, color);
  if (fCanvas) fCanvas->StrokeLine(start, end, umbra::pack_opaque(color));
}
