// Where a tool window opens beside its owner, on the screens a classroom has.
#include <gtest/gtest.h>

#include "platform/widgets/ToolWindow.h"

namespace {

struct TPlaceCase {
  const char* Name;
  TToolWindowRoom Room;
  QSize Wanted, Minimum;
  QRect Place;
};

// The owner's frame 697 x 476, its pages (kept clear) the left 480 pixels below its caption.
TToolWindowRoom Centred(QSize screen, QPoint ownerAt = {-1, -1}) {
  const QSize owner(697, 476);
  if (ownerAt == QPoint(-1, -1))
    ownerAt = QPoint((screen.width() - owner.width()) / 2, (screen.height() - owner.height()) / 2);
  return {QRect(QPoint(0, 0), screen), QRect(ownerAt, owner),
          QRect(ownerAt + QPoint(4, 23), QSize(480, 449))};
}

const TPlaceCase PlaceCases[] = {
    {"WideScreenRightAtItsSize",
     Centred({2560, 1440}),
     {640, 420},
     {300, 200},
     {1628, 482, 640, 420}},
    // 612 pixels right of the owner: the window narrowed to them.
    {"FullHdRightShrunk", Centred({1920, 1080}), {640, 420}, {300, 200}, {1308, 302, 612, 420}},
    // The inspector is right of the owner already: the histogram window goes left.
    {"FullHdSecondWindowLeft",
     [] {
       TToolWindowRoom room = Centred({1920, 1080});
       room.Taken = {QRect(1308, 302, 612, 545)};
       return room;
     }(),
     {640, 420},
     {300, 200},
     {0, 302, 611, 420}},
    {"OwnerAtTheRightEdgeLeft",
     Centred({1920, 1080}, {1223, 100}),
     {640, 420},
     {300, 200},
     {583, 100, 640, 420}},
    {"TallScreenBelow", Centred({800, 1280}, {50, 0}), {640, 420}, {300, 200}, {50, 476, 640, 420}},
    {"TopClampedIntoTheScreen",
     Centred({1920, 1080}, {0, 900}),
     {640, 420},
     {300, 200},
     {697, 660, 640, 420}},
    // 1024 x 768: no strip holds even the smallest window; it covers the owner's operation
    // panel, right of the pages.
    {"ProjectorOverTheOperationPanel",
     Centred({1024, 768}),
     {640, 420},
     {300, 200},
     {647, 146, 377, 420}},
};

class PlaceToolWindowTest : public testing::TestWithParam<TPlaceCase> {};

TEST_P(PlaceToolWindowTest, BesideTheOwnerInsideTheScreenClearOfThePages) {
  const TPlaceCase& c = GetParam();
  const QRect place = PlaceToolWindow(c.Room, c.Wanted, c.Minimum);
  EXPECT_EQ(place, c.Place);
  EXPECT_TRUE(c.Room.Screen.contains(place));
  EXPECT_FALSE(place.intersects(c.Room.KeepClear));
}

INSTANTIATE_TEST_SUITE_P(Screens, PlaceToolWindowTest, testing::ValuesIn(PlaceCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
