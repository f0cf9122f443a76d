// Watches a canvas the way a live display shows it: at every look (a
// view's Sync, or a call of Look), the pixels outside the boxes the canvas
// reports as changed must be as they were at the last look; then it takes
// a copy and clears the marks, as the display's presentation does. The
// runs of each box that a display copies must cover the changes too.
#pragma once

#include <string>
#include <vector>

#include "Canvas.h"
#include "Window.h"

namespace umbra::test {

class ChangeWitness : public BWindow {
 public:
  // Looks at every `syncsPerLook`-th Sync (a module that Syncs a million
  // times a picture would make a look at each one slow; a live display
  // shows at most one picture a refresh anyway).
  explicit ChangeWitness(Canvas* canvas, int64 syncsPerLook = 1);

  void Sync() override {
    if (++fSyncs % fSyncsPerLook == 0) Look();
  }
  void Look();

  int64 Looks() const { return fLooks; }
  // Pixels found changed outside the boxes, over all looks.
  int64 Missed() const { return fMissed; }
  // The first of them, as "look N: (x, y) with limit L".
  const std::string& FirstMiss() const { return fFirstMiss; }

 private:
  // Checks the boxes given at most `limit` of them (the coarser ones too
  // must cover); with `rows`, the runs ChangedRows finds in them instead.
  void Check(size_t limit, bool rows);

  Canvas* fCanvas;
  int64 fSyncsPerLook;
  int64 fSyncs = 0;
  std::vector<pixel_t> fLast;
  std::vector<uint8> fCovered;
  std::vector<PixelBox> fBoxes;
  std::vector<PixelBox> fRuns;
  int64 fLooks = 0;
  int64 fMissed = 0;
  std::string fFirstMiss;
};

}  // namespace umbra::test
