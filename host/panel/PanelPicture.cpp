/*
 * Paints a view tree into a canvas by recursion from the panel down, each parent before its
 * children, so that a child covers what lies under it. On the way down a view's place on the
 * canvas is its parent's origin plus its own frame's corner, and the clip shrinks to what the
 * ancestors leave visible. Rectangles include both edges, so a canvas 360 wide is clipped at 359.
 */
#include "panel/PanelPicture.h"

#include <algorithm>
#include <cmath>

#include "StringView.h"
#include "TextView.h"
#include "panel/TextPainter.h"
#include "private/HostHooks.h"

namespace umbra {

namespace {

BRect intersect(BRect a, BRect b) {
  return BRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom));
}

void fill(Canvas* canvas, BRect r, rgb_color c) {
  if (r.left > r.right || r.top > r.bottom) return;
  canvas->FillRect(r, pack_opaque(c));
}

// `origin`: where the view's own (0, 0) is on the canvas; `clip`: what of
// the canvas its parent lets it draw on.
void draw_view(const BView& view, TextPainter& text, Canvas* canvas, BPoint origin, BRect clip) {
  const BRect bounds = view.Bounds();
  const BRect area = intersect(clip, BRect(origin.x, origin.y, origin.x + bounds.right, origin.y + bounds.bottom));
  // Ends the whole subtree: children are clipped to this area too, so none of them could show.
  if (area.left > area.right || area.top > area.bottom) return;
  font_height height;
  view.GetFontHeight(&height);
  BFont font;
  view.GetFont(&font);

  if (const auto* string = dynamic_cast<const BStringView*>(&view)) {
    // No background is filled here, so the glyphs blend over what the parent painted.
    text.Draw(canvas, font, origin.x, origin.y + height.ascent, string->Text(),
              static_cast<int32>(std::char_traits<char>::length(string->Text())), view.HighColor(), area);
  } else if (const auto* box = dynamic_cast<const BTextView*>(&view)) {
    fill(canvas, area, view.ViewColor());
    const BRect t = box->TextRect();
    const float lineHeight = box->LineHeight();
    const char* all = box->Text();
    for (int32 line = 0; line < box->CountLines(); ++line) {
      int32 start = box->OffsetAtLine(line);
      // The next line's start serves as this line's end, so for the last line the call has to give
      // the text's length. The newline that broke the line is then dropped: "ab\ncd" draws bytes 0
      // to 2, then 3 to 5.
      int32 end = box->OffsetAtLine(line + 1);
      while (end > start && all[end - 1] == '\n') --end;
      const float baseline = origin.y + t.top + static_cast<float>(line) * lineHeight + height.ascent;
      text.Draw(canvas, font, origin.x + t.left, baseline, all + start, end - start, view.HighColor(), area);
    }
  } else if (view.Parent() == nullptr) {
    fill(canvas, area, view.ViewColor());
  } else if (ViewHooks::ViewColorSet(view)) {
    // A child without a colour of its own leaves its parent's pixels showing.
    fill(canvas, area, view.ViewColor());
  }

  for (int32 i = 0; i < view.CountChildren(); ++i) {
    const BView* child = view.ChildAt(i);
    const BRect frame = child->Frame();
    draw_view(*child, text, canvas, BPoint(origin.x + frame.left, origin.y + frame.top), area);
  }
}

}  // namespace

void draw_panel(const BView& panel, TextPainter& text, Canvas* canvas, int32 x, int32 y) {
  const BRect clip(0, 0, static_cast<float>(canvas->width() - 1), static_cast<float>(canvas->height() - 1));
  draw_view(panel, text, canvas, BPoint(static_cast<float>(x), static_cast<float>(y)), clip);
}

}  // namespace umbra
