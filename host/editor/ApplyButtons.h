// The row every page of the editor ends with: "Reset to defaults" and
// "Apply", at its right end.
#pragma once

#include <gtkmm.h>

namespace umbra {

// A new row holding the two buttons, labelled; the page appends it and
// connects their signals.
Gtk::Box* apply_buttons(Gtk::Button& reset, Gtk::Button& apply);

}  // namespace umbra
