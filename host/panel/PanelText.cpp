/*
 * Runs a module's configuration once on a panel that belongs to no window and gathers the words
 * from the view tree it leaves. The texts are copied out before StopConfig, which may take the
 * views away.
 */
#include "panel/PanelText.h"

#include "StringView.h"
#include "TextView.h"
#include "View.h"
#include "run/ModuleCall.h"
#include "run/TraceMute.h"

namespace umbra {

namespace {

void collect(const BView& view, PanelText* text) {
  for (int32 i = 0; i < view.CountChildren(); ++i) {
    const BView* child = view.ChildAt(i);
    if (const auto* string = dynamic_cast<const BStringView*>(child)) {
      // An empty string view does not count as the title; the search goes on to the next one.
      if (text->title.empty()) text->title = string->Text();
    } else if (const auto* block = dynamic_cast<const BTextView*>(child)) {
      if (!text->credits.empty()) text->credits += "\n\n";
      text->credits += block->Text();
    }
    collect(*child, text);
  }
}

}  // namespace

PanelText read_panel_text(BScreenSaver& saver, int32 width, int32 height) {
  TraceMute mute;
  BView panel(BRect(0, 0, width - 1, height - 1), "panel", B_FOLLOW_LEFT_TOP, B_WILL_DRAW);
  call_module("StartConfig", [&] { saver.StartConfig(&panel); });
  PanelText text;
  collect(panel, &text);
  call_module("StopConfig", [&] { saver.StopConfig(); });
  return text;
}

}  // namespace umbra
