/*
 * The first test runs `chipFlow` over a table of cases with both spacings 8. It checks each chip's
 * index, position and untouched size, and the flow's total size. The second test loads a
 * `ChipDiraLayout` through QML into a `QQuickView` with spacing 8 and run spacing 6. Rendering the
 * window makes the layout run, and the test then checks its implicit size and its chips'
 * positions, with and without a width. It also checks that an invisible child is not placed and
 * that no QML warnings appeared.
 */
#include "ui/kit/ChipDiraLayout.h"
#include "ui/kit/ChipFlow.h"
#include "ui/kit/Kit.h"

#include "support/QmlWarnings.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <gtest/gtest.h>

#include <limits>
#include <memory>

using namespace Velmo;

namespace {

// An infinite limit means a row never wraps.
constexpr double unbounded = std::numeric_limits<double>::infinity();

struct Expected {
    double x, y;
};

} // namespace

TEST(ChipFlow, WrapsWhenTheNextChipWouldRunPastTheLimit)
{
    const struct {
        const char *name;
        QList<QSizeF> chips;
        double limit;
        QList<Expected> places;
        QSizeF size;
    } cases[] = {
        {"no chips", {}, 100, {}, {0, 0}},
        {"no chips, no limit", {}, unbounded, {}, {0, 0}},
        {"unbounded: one row, width is chips plus gaps, height the tallest",
         {{40, 20}, {30, 24}, {50, 22}}, unbounded, {{0, 0}, {48, 0}, {86, 0}}, {136, 24}},
        // 40 + 8 + 52 = 100: the second chip exactly fills the row and stays on it.
        {"exact fit stays", {{40, 20}, {52, 20}, {10, 20}}, 100, {{0, 0}, {48, 0}, {0, 28}}, {100, 48}},
        {"one past the limit wraps", {{40, 20}, {53, 20}}, 100, {{0, 0}, {0, 28}}, {53, 48}},
        // A chip wider than the limit is never moved on when it starts the row.
        {"oversized first chip", {{150, 20}, {30, 20}}, 100, {{0, 0}, {0, 28}}, {150, 48}},
        // Each row starts below the previous row's tallest chip; chips share their row's top.
        {"mixed heights", {{40, 30}, {40, 18}, {40, 22}, {40, 26}}, 100,
         {{0, 0}, {48, 0}, {0, 38}, {48, 38}}, {88, 64}},
        {"zero width limit: one chip per row", {{40, 20}, {30, 10}}, 0, {{0, 0}, {0, 28}}, {40, 38}},
        // Zero-wide chips still advance by the spacing.
        {"zero-wide chips", {{0, 10}, {0, 10}, {20, 10}}, 100, {{0, 0}, {8, 0}, {16, 0}}, {36, 10}},
    };
    for (const auto &c : cases) {
        const ChipFlow flow = chipFlow(c.chips, c.limit, 8, 8);
        ASSERT_EQ(flow.placements.size(), c.places.size()) << c.name;
        for (int i = 0; i < c.places.size(); ++i) {
            // Placements keep the chips' input order.
            EXPECT_EQ(flow.placements[i].index, i) << c.name;
            EXPECT_DOUBLE_EQ(flow.placements[i].x, c.places[i].x) << c.name << " chip " << i;
            EXPECT_DOUBLE_EQ(flow.placements[i].y, c.places[i].y) << c.name << " chip " << i;
            EXPECT_EQ(flow.placements[i].size, c.chips[i]) << c.name << " keeps its own size";
        }
        EXPECT_EQ(flow.size, c.size) << c.name;
    }
}

TEST(ChipDiraLayout, PlacesVisibleChildrenAtTheirOwnSizeAndWrapsWithItsWidth)
{
    Testing::QmlWarnings warnings;
    QQuickView view; // polishing happens as a window renders
    view.resize(400, 300);
    Kit::of(*view.engine());
    QQmlComponent component(view.engine());
    component.setData(R"(
        import QtQuick
        import Velmo.Ui.Kit
        ChipDiraLayout {
            spacing: 8
            runSpacing: 6
            alignment: Qt.AlignLeft
            Repeater {
                model: [40, 52, 30]
                Rectangle { required property int modelData; implicitWidth: modelData; implicitHeight: 20 }
            }
            Rectangle { objectName: "hidden"; visible: false; implicitWidth: 500; implicitHeight: 500 }
        }
    )", QUrl());
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    auto *layout = qobject_cast<ChipDiraLayout *>(object.get());
    ASSERT_TRUE(layout);
    layout->setParentItem(view.contentItem());

    // This skips the named hidden child and the Repeater itself. An index past the end gives
    // nullptr.
    auto chip = [&](int i) {
        QList<QQuickItem *> chips;
        for (QQuickItem *child : layout->childItems()) {
            if (child->objectName().isEmpty() && !child->inherits("QQuickRepeater"))
                chips.append(child);
        }
        return chips.value(i);
    };
    // Rendering the window runs the polish that lays out the children.
    auto layOut = [&] { view.grabWindow(); };

    layOut();
    // Without a width of its own it is one row, as wide as the chips and gaps.
    EXPECT_EQ(layout->implicitWidth(), 40 + 8 + 52 + 8 + 30);
    EXPECT_EQ(layout->implicitHeight(), 20);
    ASSERT_TRUE(chip(2));
    // 40 + 8 + 52 + 8 = 108.
    EXPECT_EQ(chip(2)->position(), QPointF(108, 0));
    EXPECT_EQ(chip(1)->size(), QSizeF(52, 20));

    layout->setWidth(100);
    layOut();
    EXPECT_EQ(chip(1)->position(), QPointF(48, 0)); // 40 + 8 + 52 = 100 fits exactly
    // The second row starts at 20 + 6 = 26, so the height is 26 + 20 = 46.
    EXPECT_EQ(chip(2)->position(), QPointF(0, 26));
    EXPECT_EQ(layout->implicitHeight(), 46);

    auto *hidden = layout->findChild<QQuickItem *>("hidden");
    ASSERT_TRUE(hidden);
    EXPECT_EQ(hidden->position(), QPointF(0, 0)) << "an invisible child is left where it is";
    // Warnings raised at any point in the test are collected here.
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join('\n').toStdString();
}
