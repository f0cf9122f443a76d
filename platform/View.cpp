/*
 * Keeps a view's child tree and drawing state, and carries out the drawing calls that are not
 * inlined. A drawing call writes its log line first and then forwards to the canvas if one is set,
 * so a view without a canvas still logs. Calls that take a pattern pass the canvas one of two
 * packed pixels, which the constructor and colour setters keep in step with the colours. In the
 * tree, a parent owns its children, and a child's parent pointer must change together with the
 * parent's list.
 */
#include "View.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "Bitmap.h"
#include "Canvas.h"
#include "Trace.h"
#include "Window.h"

// Every call a module can make is logged before it acts. The logging code is
// kept out of line, so that with the log off a drawing call pays one test.
// The hottest calls are defined inline in View.h.

namespace {

using umbra::pixel_t;

// One float in the log's form; lives until the end of the statement.
struct F {
  // The longest finite result, such as -1.17549435e-38, takes 15 characters and a terminator, so
  // 32 leaves room.
  char text[32];
  explicit F(float v) { umbra::trace::fmt_float(text, sizeof text, v); }
};

const char* name(const pattern& p) { return umbra::trace::pattern_name(p); }

[[gnu::cold, gnu::noinline]] void log_color(const char* keyword, rgb_color c) {
  umbra::trace::line("%s %d %d %d %d", keyword, c.red, c.green, c.blue, c.alpha);
}

[[gnu::cold, gnu::noinline]] void log_rect(const char* keyword, BRect r, const pattern& p) {
  umbra::trace::line("%s %s %s %s %s %s", keyword, F(r.left).text, F(r.top).text, F(r.right).text,
                     F(r.bottom).text, name(p));
}

[[gnu::cold, gnu::noinline]] void log_line(BPoint a, BPoint b, const pattern& p) {
  umbra::trace::line("line %s %s %s %s %s", F(a.x).text, F(a.y).text, F(b.x).text, F(b.y).text, name(p));
}

[[gnu::cold, gnu::noinline]] void log_addline(BPoint a, BPoint b, rgb_color c) {
  umbra::trace::line("addline %s %s %s %s %d %d %d %d", F(a.x).text, F(a.y).text, F(b.x).text, F(b.y).text,
                     c.red, c.green, c.blue, c.alpha);
}

[[gnu::cold, gnu::noinline]] void log_arc(BPoint c, float rx, float ry, float start, float span,
                                          const pattern& p) {
  umbra::trace::line("fillarc %s %s %s %s %s %s %s", F(c.x).text, F(c.y).text, F(rx).text, F(ry).text,
                     F(start).text, F(span).text, name(p));
}

// "fillpolygon <n> x0 y0 ..." or "strokepolygon <n> <closed> x0 y0 ...". A
// null point array is logged with no points and n 0.
[[gnu::cold, gnu::noinline]] void log_polygon(const char* keyword, const BPoint* points, int32 count,
                                              int closed, const pattern& p) {
  // Being static, the string keeps its capacity between calls, so long polygons do not allocate
  // anew for each line.
  static std::string text;  // reused: the log is written from one thread
  char buffer[80];
  const int32 n = points ? count : 0;
  std::snprintf(buffer, sizeof buffer, "%s %d", keyword, static_cast<int>(n));
  text = buffer;
  // A negative value means the shape has no closed flag, and the field is left out: a filled
  // triangle logs "fillpolygon 3", six coordinates and the pattern name.
  if (closed >= 0) {
    std::snprintf(buffer, sizeof buffer, " %d", closed);
    text += buffer;
  }
  for (int32 i = 0; i < n; ++i) {
    text += ' ';
    text += F(points[i].x).text;
    text += ' ';
    text += F(points[i].y).text;
  }
  text += ' ';
  text += name(p);
  umbra::trace::line("%s", text.c_str());
}

[[gnu::cold, gnu::noinline]] void log_copy(const char* keyword, BRect s, BRect d) {
  umbra::trace::line("%s %s %s %s %s %s %s %s %s", keyword, F(s.left).text, F(s.top).text, F(s.right).text,
                     F(s.bottom).text, F(d.left).text, F(d.top).text, F(d.right).text, F(d.bottom).text);
}

[[gnu::cold, gnu::noinline]] void log_plain(const char* keyword) { umbra::trace::line("%s", keyword); }

[[gnu::cold, gnu::noinline]] void log_count(const char* keyword, int32 count) {
  umbra::trace::line("%s %d", keyword, static_cast<int>(count));
}

}  // namespace

// The argument is evaluated only when the log is on, so the formatting work inside it costs
// nothing otherwise. The do-while wrapper makes the macro a single statement, usable under an
// unbraced if.
#define UMBRA_LOG(call)                          \
  do {                                           \
    if (umbra::trace::active()) [[unlikely]] {   \
      call;                                      \
    }                                            \
  } while (0)

BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
    : fName(name ? name : ""), fFrame(frame), fResizingMode(resizingMode), fFlags(flags) {
  // The colours have default values but the pixels start at 0, so they are packed here for drawing
  // that comes before any colour is set.
  fHighPixel = umbra::pack_opaque(fHigh);
  fLowPixel = umbra::pack_opaque(fLow);
}

BView::~BView() {
  // Leaving the parent's list first keeps the parent from deleting this view a second time.
  if (fParent) fParent->RemoveChild(this);
  // Children are detached first, so that their destructors do not reach
  // back into this list while it is being walked.
  std::vector<BView*> children;
  children.swap(fChildren);
  for (BView* child : children) {
    // With its parent cleared, the child's destructor skips RemoveChild. Children are freed with
    // delete, so an added view must come from new unless it is removed again first.
    child->fParent = nullptr;
    delete child;
  }
}

// The nearest window wins: the view's own if set, otherwise the first one found going up through
// the parents, or null at a root without one.
BWindow* BView::Window() const {
  if (fWindow) return fWindow;
  return fParent ? fParent->Window() : nullptr;
}

void BView::AddChild(BView* child) {
  if (!child || child == this || child->fParent == this) return;
  // A view that is an ancestor of this one cannot become its child.
  for (const BView* v = this; v; v = v->fParent)
    if (v == child) return;
  // A view has one owner at a time. This must come before the new parent is stored, because
  // RemoveChild clears fParent.
  if (child->fParent) child->fParent->RemoveChild(child);
  child->fParent = this;
  fChildren.push_back(child);
}

// The view is detached but not deleted, so ownership passes to the caller. A pointer that is not
// in the list, null included, gives false and changes nothing.
bool BView::RemoveChild(BView* child) {
  const auto it = std::find(fChildren.begin(), fChildren.end(), child);
  if (it == fChildren.end()) return false;
  fChildren.erase(it);
  child->fParent = nullptr;
  return true;
}

BView* BView::ChildAt(int32 index) const {
  if (index < 0 || index >= CountChildren()) return nullptr;
  return fChildren[static_cast<size_t>(index)];
}

// The left and top edges stay put: with left at 10, a width of 99 puts the right edge at 109.
void BView::ResizeTo(float width, float height) {
  fFrame.right = fFrame.left + width;
  fFrame.bottom = fFrame.top + height;
}

void BView::MoveTo(float x, float y) { fFrame.OffsetTo(x, y); }

void BView::SetHighColor(rgb_color color) {
  UMBRA_LOG(log_color("high", color));
  fHigh = color;
  // PixelOf reads this cached pixel, not fHigh, so changing the colour without repacking would
  // leave drawing in the old colour.
  fHighPixel = umbra::pack_opaque(color);
}

void BView::SetLowColor(rgb_color color) {
  UMBRA_LOG(log_color("low", color));
  fLow = color;
  fLowPixel = umbra::pack_opaque(color);
}

void BView::SetViewColor(rgb_color color) {
  UMBRA_LOG(log_color("viewcolor", color));
  fViewColor = color;
  // Set even when the colour is the same as before; the host reads and clears this flag through
  // ViewHooks.
  fViewColorSet = true;
}

// A null font leaves the current one as it is; otherwise the mask is handed to CopyFrom along with
// the font.
void BView::SetFont(const BFont* font, uint32 mask) {
  if (font) fFont.CopyFrom(*font, mask);
}

// These three give the inline calls in View.h a way to the logging functions, which are local to
// this file.
void BView::LogRect(const char* keyword, BRect rect, const pattern& p) { log_rect(keyword, rect, p); }
void BView::LogLine(BPoint start, BPoint end, const pattern& p) { log_line(start, end, p); }
void BView::LogAddLine(BPoint start, BPoint end, rgb_color color) { log_addline(start, end, color); }

void BView::StrokeRect(BRect rect, const pattern& p) {
  UMBRA_LOG(log_rect("strokerect", rect, p));
  if (fCanvas) fCanvas->StrokeRect(rect, PixelOf(p));
}

void BView::FillArc(BPoint center, float xRadius, float yRadius, float start, float span, const pattern& p) {
  UMBRA_LOG(log_arc(center, xRadius, yRadius, start, span, p));
  if (fCanvas) fCanvas->FillArc(center, xRadius, yRadius, start, span, PixelOf(p));
}

// Turns the rectangle into a centre and radii: (0, 0, 10, 20) gives centre (5, 10) and radii 5 and
// 10. The other overload does the logging, so the call is logged once, in centre form.
void BView::FillArc(BRect rect, float start, float span, const pattern& p) {
  FillArc(BPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2), (rect.right - rect.left) / 2,
          (rect.bottom - rect.top) / 2, start, span, p);
}

void BView::FillEllipse(BRect rect, const pattern& p) {
  UMBRA_LOG(log_rect("fillellipse", rect, p));
  if (fCanvas) fCanvas->FillEllipse(rect, PixelOf(p));
}

// The reverse of the arc case: centre (50, 40) with radii 10 and 5 becomes (40, 35, 60, 45), and
// the log shows that rectangle.
void BView::FillEllipse(BPoint center, float xRadius, float yRadius, const pattern& p) {
  FillEllipse(BRect(center.x - xRadius, center.y - yRadius, center.x + xRadius, center.y + yRadius), p);
}

void BView::FillPolygon(const BPoint* points, int32 count, const pattern& p) {
  UMBRA_LOG(log_polygon("fillpolygon", points, count, -1, p));
  if (fCanvas) fCanvas->FillPolygon(points, count, PixelOf(p));
}

void BView::StrokePolygon(const BPoint* points, int32 count, bool closed, const pattern& p) {
  UMBRA_LOG(log_polygon("strokepolygon", points, count, closed ? 1 : 0, p));
  if (fCanvas) fCanvas->StrokePolygon(points, count, closed, PixelOf(p));
}

void BView::BeginLineArray(int32 count) {
  UMBRA_LOG(log_count("beginlines", count));
  fLineArrayLeft = count;
}

void BView::EndLineArray() {
  UMBRA_LOG(log_plain("endlines"));
  fLineArrayLeft = 0;
}

void BView::CopyBits(BRect source, BRect destination) {
  UMBRA_LOG(log_copy("copybits", source, destination));
  if (fCanvas) fCanvas->CopyBits(source, destination);
}

void BView::DrawBitmapAsync(const BBitmap* bitmap, BRect source, BRect destination) {
  UMBRA_LOG(log_copy("drawbitmap", source, destination));
  // The call is already logged by now, so a missing canvas or an unusable bitmap skips the drawing
  // but not the log line.
  if (!fCanvas || !bitmap || bitmap->InitCheck() != B_OK) return;
  // The canvas takes the row length in pixels, not bytes: with 4-byte pixels, 2560 bytes per row
  // become 640.
  fCanvas->DrawPixels(static_cast<const pixel_t*>(bitmap->Bits()), bitmap->Width(), bitmap->Height(),
                      bitmap->BytesPerRow() / static_cast<int32>(sizeof(pixel_t)), source, destination);
}

// Shares the asynchronous path, so both forms log the same "drawbitmap" keyword.
void BView::DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination) {
  DrawBitmapAsync(bitmap, source, destination);
}

void BView::Sync() const {
  UMBRA_LOG(log_plain("sync"));
  // Tells only a window set on this view itself; parents are not searched as in Window().
  if (fWindow) fWindow->Sync();
}
