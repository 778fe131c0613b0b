// Room for captions: the design kept, a box widened to its free side, or the
// whole layout scaled.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "fitLayout.h"

namespace {

using launcher::fitLayout::Box;
using launcher::fitLayout::Fit;
using launcher::fitLayout::Fitted;
using launcher::fitLayout::Grow;
using launcher::fitLayout::Rect;

const Rect kClient{0, 0, 400, 170};
const Rect kFrame{3, 43, 388, 136};  // where the frame's boxes may grow

// A row of the main window, in small: a radio button, then a right-aligned
// label against its list; a check box; a push button outside the frame.
std::vector<Box> Row() {
  return {
      {{8, 76, 151, 92}, 1, kFrame, 140, 14, Grow::Rightward},   // radio button
      {{156, 87, 223, 102}, 1, kFrame, 67, 14, Grow::Leftward},  // label
      {{227, 84, 383, 105}, 1, kFrame, 0, 0, Grow::None},        // list: nothing to fit
      {{220, 109, 382, 122}, 1, kFrame, 150, 12, Grow::Rightward},  // check box
      {{201, 141, 295, 165}, 0, kClient, 89, 16, Grow::None},    // push button
  };
}

void ExpectScaledToFit(const std::vector<Box>& boxes, const Fitted& f);

std::vector<Rect> Places(const std::vector<Box>& boxes) {
  std::vector<Rect> r;
  for (const Box& b : boxes) r.push_back(b.place);
  return r;
}

TEST(FitLayout, CaptionsThatFitKeepTheDesign) {
  struct Case {
    const char* what;
    std::size_t box;
    int needWidth, needHeight;
  };
  // A caption that fits exactly is not short of room.
  const Case cases[] = {
      {"as the row has them", 0, 140, 14},
      {"a push button's caption exactly its width and height", 4, 94, 24},
      {"a check box's caption exactly its width", 3, 162, 12},
      {"a label's caption exactly its height", 1, 67, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Box> boxes = Row();
    boxes[c.box].needWidth = c.needWidth;
    boxes[c.box].needHeight = c.needHeight;
    const Fitted f = Fit(boxes, kClient);
    EXPECT_EQ(f.places, Places(boxes));
    EXPECT_EQ(f.client, kClient);
    EXPECT_EQ(f.scaleX, 1);
    EXPECT_EQ(f.scaleY, 1);
  }
}

// Boxes of one group that widen towards each other take the room between
// them only once: a radio button and a label 5 pixels apart, each 3 short.
TEST(FitLayout, BoxesWideningIntoOneGapDoNotOverlap) {
  std::vector<Box> boxes = Row();
  boxes[1].place.left = 156;  // 5 pixels right of the radio button's 151
  boxes[0].needWidth = boxes[0].place.Width() + 3;
  boxes[1].needWidth = boxes[1].place.Width() + 3;
  const Fitted f = Fit(boxes, kClient);
  EXPECT_GT(f.scaleX, 1) << "no room for both: the layout is scaled";
  EXPECT_LE(f.places[0].right, f.places[1].left);
  ExpectScaledToFit(boxes, f);
}

TEST(FitLayout, ABoxWidensToItsFreeSideWhereThatHasRoom) {
  struct Case {
    const char* what;
    std::size_t box;
    int needWidth;
    Rect widened;
  };
  const Case cases[] = {
      {"label, to the left up to the radio button", 1, 72, {151, 87, 223, 102}},
      {"radio button, to the right up to the label", 0, 148, {8, 76, 156, 92}},
      {"check box, to the right up to the frame's inside", 3, 168, {220, 109, 388, 122}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Box> boxes = Row();
    boxes[c.box].needWidth = c.needWidth;
    // The push button's caption fits exactly: that is not short of room.
    boxes[4].needWidth = boxes[4].place.Width();
    boxes[4].needHeight = boxes[4].place.Height();
    const Fitted f = Fit(boxes, kClient);
    std::vector<Rect> expected = Places(boxes);
    expected[c.box] = c.widened;
    EXPECT_EQ(f.places, expected);
    EXPECT_EQ(f.client, kClient);
    EXPECT_EQ(f.scaleX, 1);
  }
}

int Round(double v) { return static_cast<int>(std::lround(v)); }

// Every box holds its caption after scaling: each at its scaled place, or
// widened from there to its free side by just what its caption lacks.
void ExpectScaledToFit(const std::vector<Box>& boxes, const Fitted& f) {
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    SCOPED_TRACE("box " + std::to_string(i));
    const Box& b = boxes[i];
    const Rect& got = f.places[i];
    EXPECT_GE(got.Width(), b.needWidth);
    EXPECT_GE(got.Height(), b.needHeight);
    Rect scaled{Round(b.place.left * f.scaleX), Round(b.place.top * f.scaleY), Round(b.place.right * f.scaleX),
                Round(b.place.bottom * f.scaleY)};
    if (scaled.Width() < b.needWidth) {
      if (b.grow == Grow::Leftward) scaled.left = scaled.right - b.needWidth;
      if (b.grow == Grow::Rightward) scaled.right = scaled.left + b.needWidth;
    }
    EXPECT_EQ(got, scaled);
  }
  EXPECT_EQ(f.client.right, Round(kClient.right * f.scaleX));
  EXPECT_EQ(f.client.bottom, Round(kClient.bottom * f.scaleY));
}

// The factor across at which every caption fits its box as it stands.
double FullFit(const std::vector<Box>& boxes) {
  double full = 1;
  for (const Box& b : boxes)
    if (b.needWidth > b.place.Width()) full = std::max(full, (b.needWidth + 1.0) / b.place.Width());
  return full;
}

TEST(FitLayout, WithoutRoomTheWholeLayoutIsScaled) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::size_t, int>> widths, heights;  // box, need
    double scaleY;
  };
  const Case cases[] = {
      {"label into the radio button's box", {{1, 75}}, {}, 1},
      {"label and radio button into the same room", {{0, 150}, {1, 69}}, {}, 1},
      {"check box past the frame's inside", {{3, 170}}, {}, 1},
      {"a push button, which widens by itself to no side", {{4, 99}}, {}, 1},
      {"a caption one pixel too high", {}, {{3, 14}}, 15.0 / 13},
      {"the 9-point font: every kind at once", {{0, 147}, {1, 75}, {3, 177}, {4, 99}}, {{3, 14}}, 15.0 / 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Box> boxes = Row();
    for (auto [box, need] : c.widths) boxes[box].needWidth = need;
    for (auto [box, need] : c.heights) boxes[box].needHeight = need;
    const Fitted f = Fit(boxes, kClient);
    EXPECT_DOUBLE_EQ(f.scaleY, c.scaleY);
    EXPECT_LE(f.scaleX, FullFit(boxes));
    EXPECT_EQ(f.scaleX > 1, !c.widths.empty());
    ExpectScaledToFit(boxes, f);
  }
}

// The least factor across: the 9-point case scales by what the label and
// the radio button between them need (with the push button), then widens
// the label and the check box, rather than by the label's own ratio.
TEST(FitLayout, ScalesNoMoreThanTheCaptionsWithoutRoomNeed) {
  std::vector<Box> boxes = Row();
  boxes[0].needWidth = 147;
  boxes[1].needWidth = 75;
  boxes[3].needWidth = 177;
  boxes[4].needWidth = 99;
  const Fitted f = Fit(boxes, kClient);
  EXPECT_LT(f.scaleX, 1.07);  // the label alone would have asked 76 / 67, over 1.13
  EXPECT_GT(f.scaleX, 1.0);
  EXPECT_LT(f.places[1].left, Round(boxes[1].place.left * f.scaleX));  // widened after scaling
  ExpectScaledToFit(boxes, f);
}

TEST(FitLayout, OnlyBoxesOfItsOwnGroupHoldABoxBack) {
  // A box without a caption lies in the label's way but outside the frame.
  std::vector<Box> boxes = Row();
  boxes[4] = {{150, 87, 160, 102}, 0, kClient, 0, 0, Grow::None};
  boxes[1].needWidth = 72;
  const Fitted f = Fit(boxes, kClient);
  EXPECT_EQ(f.scaleX, 1);
  EXPECT_EQ(f.places[1], (Rect{151, 87, 223, 102}));
}

// Scaling across goes as far as the factor at which every caption fits its
// box as it stands, and no further: a box taller than wide counts by its
// width. A box of no height that asks for some can never be given it, so
// scaling across runs to that factor and ends there.
TEST(FitLayout, ScalesAcrossToTheFullFactorAtMost) {
  struct Case {
    const char* what;
    std::vector<Box> extra;  // added to the row
    double scaleX;           // 0: scaled, by no more than the full factor
  };
  const Case cases[] = {
      {"a box taller than wide, 5 pixels short", {{{100, 10, 110, 40}, 0, kClient, 15, 20, Grow::None}}, 0},
      {"a box of no height that asks for some, and a push button 5 short",
       {{{100, 10, 130, 10}, 0, kClient, 0, 5, Grow::None}, {{10, 141, 104, 165}, 0, kClient, 99, 16, Grow::None}},
       100.0 / 94},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Box> boxes = Row();
    boxes.insert(boxes.end(), c.extra.begin(), c.extra.end());
    const Fitted f = Fit(boxes, kClient);
    EXPECT_LE(f.scaleX, FullFit(boxes));
    EXPECT_EQ(f.scaleY, 1);
    if (c.scaleX) {
      EXPECT_DOUBLE_EQ(f.scaleX, c.scaleX);
    } else {
      EXPECT_GT(f.scaleX, 1);
      ExpectScaledToFit(boxes, f);
    }
  }
}

// Boxes no caption can fit end the fit without scaling for them; boxes that
// overlap in the design hold nothing back by that alone.
TEST(FitLayout, DegenerateBoxesEndTheFit) {
  struct Case {
    const char* what;
    Box extra;
    std::size_t widen;  // a box of the row that needs 10 more pixels, or none (99)
  };
  const Case cases[] = {
      {"a box of no width with a caption", {{100, 10, 100, 30}, 0, kClient, 20, 10, Grow::None}, 99},
      {"a box of no height with a caption", {{100, 10, 130, 10}, 0, kClient, 20, 10, Grow::None}, 99},
      {"a box over the check box, which widens away from it", {{200, 109, 260, 122}, 1, kFrame, 0, 0, Grow::None},
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Box> boxes = Row();
    if (c.widen != 99) boxes[c.widen].needWidth = boxes[c.widen].place.Width() + 3;
    boxes.push_back(c.extra);
    const Fitted f = Fit(boxes, kClient);
    EXPECT_EQ(f.scaleX, 1);
    EXPECT_EQ(f.scaleY, 1);
    std::vector<Rect> expected = Places(boxes);
    if (c.widen != 99) expected[c.widen].right += 3;
    EXPECT_EQ(f.places, expected);
  }
}

}  // namespace
