// What a screen reader hears across one transition of a window: the alerts the probe hears
// while the transition runs and until the window's announcements have told what it set off.
#pragma once

#include "support/AccessibilityProbe.h"
#include "support/EventLoop.h"
#include "support/Printers.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace Velmo::Testing {

// Whether no Announcement under `item` still has words to tell. An announcement tells a
// moment after a change, once the changes of that pass are in, on a timer the animation
// driver runs: settle() may return before it fires.
inline bool announcementsSettled(const QQuickItem *item)
{
    if (QByteArray(item->metaObject()->className()).startsWith("Announcement")) {
        for (const QObject *child : item->children()) {
            if (child->inherits("QQmlTimer") && child->property("running").toBool())
                return false;
        }
    }
    for (const QQuickItem *child : item->childItems()) {
        if (!announcementsSettled(child))
            return false;
    }
    return true;
}

// The words of each alert a reader hears while `transition` runs in `window` (its popups
// are items of its overlay, under its content item too), in order.
inline QStringList alertsHeardDuring(AccessibilityProbe &probe, const QQuickWindow &window,
                                     const std::function<void()> &transition)
{
    return probe.alertsDuring([&] {
        transition();
        EXPECT_TRUE(waitUntil([&] { return announcementsSettled(window.contentItem()); }));
    });
}

// What a reader hears while `transition` runs in `window`: its alerts ("alert: words") and
// each object the keyboard comes to ("focus: role 'name' 'description'"), in order.
inline QStringList heardDuring(AccessibilityProbe &probe, const QQuickWindow &window,
                               const std::function<void()> &transition)
{
    return probe.heardDuring([&] {
        transition();
        EXPECT_TRUE(waitUntil([&] { return announcementsSettled(window.contentItem()); }));
    });
}

// Whether a focus a reader hears ("focus: role 'name' 'description'") names what the
// keyboard stops on.
inline bool namesItsStop(const QString &focusHeard)
{
    static const QRegularExpression unnamed(QStringLiteral("^focus: [^']* '' '"));
    return !unnamed.match(focusHeard).hasMatch();
}

// A transition a user makes and the words a reader is to hear for it, no more.
struct TransitionTold {
    const char *transition;
    std::function<void()> make;
    QStringList told;
};

// What a reader may hear of the keyboard across one transition.
enum class FocusHeard {
    // Each control the keyboard stops on, named (a click stops on the control clicked first).
    namedStops,
    // One act (a reader's action, a key, or what happens to the user) moves the keyboard
    // at most once, straight to where it lands, named: a control it passes on the way is a
    // word a reader starts to say for nothing.
    oneNamedStop,
};

// Makes each transition in turn: a reader hears exactly its `told`, in order, and the
// keyboard as `focus` allows.
inline void expectToldExactly(AccessibilityProbe &probe, const QQuickWindow &window,
                              const std::vector<TransitionTold> &transitions,
                              FocusHeard focus = FocusHeard::namedStops)
{
    for (const TransitionTold &t : transitions) {
        SCOPED_TRACE(t.transition);
        QStringList alerts;
        QStringList stops;
        for (const QString &line : heardDuring(probe, window, t.make)) {
            if (line.startsWith(QLatin1String("focus: ")))
                stops << line;
            else
                alerts << (line.startsWith(QLatin1String("alert: ")) ? line.mid(7) : line);
        }
        EXPECT_EQ(alerts, t.told);
        for (const QString &stop : std::as_const(stops))
            EXPECT_TRUE(namesItsStop(stop)) << "a stop with no name: " << stop.toStdString();
        if (focus == FocusHeard::oneNamedStop)
            EXPECT_LE(stops.size(), 1) << "the keyboard passes on its way: " << stops.join(", ").toStdString();
    }
}

} // namespace Velmo::Testing
