/*
 * Builds the row in a managed box, which the container it is added to then owns; the two buttons
 * stay the caller's.
 */
#include "editor/ApplyButtons.h"

namespace umbra {

Gtk::Box* apply_buttons(Gtk::Button& reset, Gtk::Button& apply) {
  auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
  buttons->set_halign(Gtk::Align::END);
  reset.set_label("Reset to defaults");
  apply.set_label("Apply");
  buttons->append(reset);
  buttons->append(apply);
  return buttons;
}

}  // namespace umbra
