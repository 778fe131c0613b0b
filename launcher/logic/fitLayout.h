// Room for the main window's captions in the font in use.
//
// The window is laid out at its design places (twips at the display's DPI).
// Fonts differ in width from system to system (Wine's 8-point one, the
// 9-point one of current Windows, the rounding of either at 120 or 144 DPI),
// so a caption that fits its design box in one may not in another. Fit keeps
// the design where every caption fits; widens a box whose caption does not
// fit towards its free side when that side has room; and otherwise scales
// the whole layout.
#pragma once

#include <vector>

namespace launcher::fitLayout {

// Pixels; right and bottom exclusive.
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const Rect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};

// Which way a box may widen by itself: a right-aligned label to the left (its
// text stays against what follows it), a check box or left-aligned label to
// the right.
enum class Grow { None, Leftward, Rightward };

struct Box {
  Rect place;      // at design, in the window's client area
  int group = 0;   // boxes take room only from boxes of their own group
  Rect bounds;     // the inside of the box's container: a widened box stays in it
  int needWidth = 0, needHeight = 0;  // what the caption needs; 0: no caption to fit
  Grow grow = Grow::None;
};

struct Fitted {
  std::vector<Rect> places;  // one per box, in the order given
  Rect client;               // the window's client area
  double scaleX = 1, scaleY = 1;  // above 1 when the whole layout was scaled
};

// client: the window's client area at design. Keeps every place where every
// caption fits; else widens the boxes whose captions do not fit, when every
// one of them has room on its free side and no caption needs more height;
// else scales up the whole layout, places, bounds and client area: in height
// by the least factor that gives every caption its height, across by the
// least factor (in steps of half a percent) at which the captions that still
// do not fit can be widened so. Scaled places keep the pixel that rounding their
// edges may cost.
Fitted Fit(const std::vector<Box>& boxes, const Rect& client);

}  // namespace launcher::fitLayout
