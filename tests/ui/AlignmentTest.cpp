// The placing of aligned controls, from the window's two columns to sizes where the controls no
// longer fit.
#include "controls/Alignment.h"

#include <gtest/gtest.h>

#include <QRect>

#include <ostream>
#include <vector>

namespace {

// One layout to check: the area to fill, the controls as they stand before the call, and where
// each must end up. Rectangles are x, y, width, height, in the same coordinates as `client`.
struct AlignmentCase {
    const char *name;
    QRect client;
    // List order matters among controls of one edge: two alTop controls of heights 10 and 5 in a
    // client starting at y 10 land at y 10 and y 20.
    std::vector<AlignedControl> controls;
    // Matched to `controls` by index, not by the order in which edges are taken, so a client
    // control listed first has its result first.
    std::vector<QRect> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// AlignmentCase. Without it a failing case would be described by its raw bytes.
void PrintTo(const AlignmentCase &c, std::ostream *out) { *out << c.name; }

class Alignment : public testing::TestWithParam<AlignmentCase> {};

TEST_P(Alignment, PlacesEveryControl)
{
    const AlignmentCase &c = GetParam();
    const std::vector<QRect> places = AlignControls(c.client, c.controls);
    // Fatal, because the loop indexes `expected` by the positions of `places` and would read past
    // its end if more came back.
    ASSERT_EQ(places.size(), c.expected.size());
    for (std::size_t i = 0; i < places.size(); ++i)
        EXPECT_EQ(places[i], c.expected[i]) << "control " << i;
}

// The left panel's children as designed: result list, label, progress bar.
std::vector<AlignedControl> leftPanelChildren()
{
    // Only the bar moves with the panel's height: its top is client top + client height - 33, so 1
    // + 721 - 33 = 689 as designed and 1 + 398 - 33 = 366 in the short panel, where it overlaps
    // the list that reaches down to 425. The alNone label takes no space from the others.
    return {{alTop, QRect(1, 1, 255, 424)},
            {alNone, QRect(16, 488, 102, 13)},
            {alBottom, QRect(1, 689, 255, 33)}};
}

// The window's two columns, with the right one given some stale size.
std::vector<AlignedControl> windowColumns(QRect rightColumn)
{
    // The left column keeps its width of 257 and takes the client's height. The right one's
    // rectangle has no say in the result: a client 947 wide leaves 947 - 257 = 690, and one 200
    // wide leaves 0, not -57.
    return {{alLeft, QRect(0, 0, 257, 723)}, {alClient, rightColumn}};
}

// The lambda at the end turns each case's name into part of the test's name, so names must be
// unique and hold only letters, digits and underscores. In the mixed-edge case, top and bottom
// take the full width first, leaving 80 - 10 - 20 = 50 of height for the sides, and the client
// gets 100 - 30 - 15 = 55 of width.
INSTANTIATE_TEST_SUITE_P(
    Cases, Alignment,
    testing::Values(
        AlignmentCase{"NothingToPlace", QRect(0, 0, 100, 100), {}, {}},
        AlignmentCase{"WindowAtItsDesignSize",
                      QRect(0, 0, 947, 723),
                      windowColumns(QRect(257, 0, 690, 723)),
                      {QRect(0, 0, 257, 723), QRect(257, 0, 690, 723)}},
        AlignmentCase{"WindowLargerThanDesigned",
                      QRect(0, 0, 1400, 1000),
                      windowColumns(QRect(257, 0, 690, 723)),
                      {QRect(0, 0, 257, 1000), QRect(257, 0, 1143, 1000)}},
        AlignmentCase{"ClientControlGivenAnotherWidth",
                      QRect(0, 0, 947, 723),
                      windowColumns(QRect(257, 0, 723, 723)),
                      {QRect(0, 0, 257, 723), QRect(257, 0, 690, 723)}},
        AlignmentCase{"WindowNarrowerThanTheLeftColumn",
                      QRect(0, 0, 200, 300),
                      windowColumns(QRect(257, 0, 690, 723)),
                      {QRect(0, 0, 257, 300), QRect(257, 0, 0, 300)}},
        AlignmentCase{"PanelInteriorAtItsDesignSize",
                      QRect(1, 1, 255, 721),
                      leftPanelChildren(),
                      {QRect(1, 1, 255, 424), QRect(16, 488, 102, 13), QRect(1, 689, 255, 33)}},
        AlignmentCase{"PanelInteriorTaller",
                      QRect(1, 1, 255, 998),
                      leftPanelChildren(),
                      {QRect(1, 1, 255, 424), QRect(16, 488, 102, 13), QRect(1, 966, 255, 33)}},
        AlignmentCase{"PanelInteriorTooShortForListAndBar",
                      QRect(1, 1, 255, 398),
                      leftPanelChildren(),
                      {QRect(1, 1, 255, 424), QRect(16, 488, 102, 13), QRect(1, 366, 255, 33)}},
        AlignmentCase{"EdgesTakenTopBottomLeftRightThenClientWhateverTheListOrder",
                      QRect(0, 0, 100, 80),
                      {{alClient, QRect(0, 0, 1, 1)},
                       {alRight, QRect(0, 0, 15, 1)},
                       {alLeft, QRect(0, 0, 30, 1)},
                       {alBottom, QRect(0, 0, 1, 20)},
                       {alTop, QRect(0, 0, 1, 10)}},
                      {QRect(30, 10, 55, 50), QRect(85, 10, 15, 50), QRect(0, 10, 30, 50),
                       QRect(0, 60, 100, 20), QRect(0, 0, 100, 10)}},
        AlignmentCase{"ControlsOfOneEdgeStackInListOrder",
                      QRect(10, 10, 50, 100),
                      {{alTop, QRect(0, 0, 5, 10)},
                       {alTop, QRect(0, 0, 5, 5)},
                       {alLeft, QRect(0, 0, 7, 5)},
                       {alLeft, QRect(0, 0, 3, 5)}},
                      {QRect(10, 10, 50, 10), QRect(10, 20, 50, 5), QRect(10, 25, 7, 85),
                       QRect(17, 25, 3, 85)}},
        AlignmentCase{"NoLengthBelowZeroWhenNothingIsLeft",
                      QRect(0, 0, 100, 50),
                      {{alTop, QRect(0, 0, 1, 40)},
                       {alBottom, QRect(0, 0, 1, 30)},
                       {alLeft, QRect(0, 0, 120, 1)},
                       {alClient, QRect(0, 0, 1, 1)}},
                      {QRect(0, 0, 100, 40), QRect(0, 20, 100, 30), QRect(0, 40, 120, 0),
                       QRect(120, 40, 0, 0)}},
        AlignmentCase{"UnalignedControlsKeepTheirPlaceOutsideTheClientArea",
                      QRect(0, 0, 10, 10),
                      {{alNone, QRect(-5, 40, 30, 20)}},
                      {QRect(-5, 40, 30, 20)}}),
    [](const testing::TestParamInfo<AlignmentCase> &info) { return info.param.name; });

} // namespace
