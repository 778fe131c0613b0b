#include "fitLayout.h"

#include <algorithm>
#include <cmath>

namespace launcher::fitLayout {

namespace {

bool Overlap(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool Inside(const Rect& a, const Rect& bounds) {
  return a.left >= bounds.left && a.right <= bounds.right && a.top >= bounds.top && a.bottom <= bounds.bottom;
}

// The search's step across: half a percent.
constexpr double kStep = 0.005;

int Round(double v) { return static_cast<int>(std::lround(v)); }

Rect Scaled(const Rect& r, double sx, double sy) {
  return {Round(r.left * sx), Round(r.top * sy), Round(r.right * sx), Round(r.bottom * sy)};
}

// Widens every box whose caption does not fit; false when one of them has
// no room on its free side (the strip it would take is held by another box
// of its group, widened or not, or lies outside its bounds), may not widen,
// or needs more height.
bool Widen(const std::vector<Box>& boxes, std::vector<Rect>& places) {
  std::vector<Rect> strips(boxes.size());
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const Box& b = boxes[i];
    if (b.needHeight > b.place.Height()) return false;
    const int missing = b.needWidth - b.place.Width();
    if (missing <= 0) continue;
    Rect& strip = strips[i];
    strip = b.place;
    if (b.grow == Grow::Leftward) {
      strip.right = strip.left;
      strip.left -= missing;
      places[i].left = strip.left;
    } else if (b.grow == Grow::Rightward) {
      strip.left = strip.right;
      strip.right += missing;
      places[i].right = strip.right;
    } else {
      return false;
    }
    if (!Inside(strip, b.bounds)) return false;
  }
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    if (strips[i].Width() == 0) continue;
    for (std::size_t j = 0; j < boxes.size(); ++j)
      if (j != i && boxes[j].group == boxes[i].group && Overlap(strips[i], places[j])) return false;
  }
  return true;
}

}  // namespace

Fitted Fit(const std::vector<Box>& boxes, const Rect& client) {
  // Heights only ever scale; across, the factor at which every caption fits
  // its box without widening bounds the search.
  double sy = 1, full = 1;
  for (const Box& b : boxes) {
    if (b.needHeight > b.place.Height() && b.place.Height() > 0)
      sy = std::max(sy, (b.needHeight + 1.0) / b.place.Height());
    if (b.needWidth > b.place.Width() && b.place.Width() > 0)
      full = std::max(full, (b.needWidth + 1.0) / b.place.Width());
  }
  Fitted f;
  for (double sx = 1;; sx = std::min(sx + kStep, full)) {
    std::vector<Box> scaled = boxes;
    for (Box& b : scaled) {
      b.place = Scaled(b.place, sx, sy);
      b.bounds = Scaled(b.bounds, sx, sy);
    }
    f.places.clear();
    for (const Box& b : scaled) f.places.push_back(b.place);
    if (Widen(scaled, f.places) || sx >= full) {
      f.client = Scaled(client, sx, sy);
      f.scaleX = sx;
      f.scaleY = sy;
      return f;
    }
  }
}

}  // namespace launcher::fitLayout
