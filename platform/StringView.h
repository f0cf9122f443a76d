// A view showing one line of text.
#pragma once

#include <string>

#include "View.h"

class BStringView : public BView {
 public:
  BStringView(BRect frame, const char* name, const char* text,
              uint32 resizingMode = B_FOLLOW_LEFT_TOP, uint32 flags = B_WILL_DRAW);

  // Null is stored as empty text, because assigning a null pointer to a std::string is undefined.
  void SetText(const char* text) { fText = text ? text : ""; }
  // Points into fText, so don't keep it across SetText.
  const char* Text() const { return fText.c_str(); }

 private:
  std::string fText;
};
