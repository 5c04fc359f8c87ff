// The default button of a save as a reader meets it over the accessibility bus: while it is
// busy it keeps the keyboard, the save is told as "Saving…" and then "Saved" or its error,
// and after a failure Return on it tries again.
#pragma once

#include "support/AlertsHeard.h"

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <functional>

namespace Velmo::Testing {

struct BusySave {
    QString what;             // names the button in the faults
    QQuickItem *button;       // the default button
    // Holds the backend's answer to the next save: a failure, or one that saves.
    std::function<void(bool saves)> holdNextAnswer;
    std::function<void()> releaseAnswer;
    std::function<int()> savesSent;
    // The failure's words once they show; empty while they do not.
    std::function<QString()> failureShown;
    // Once the save has saved (a sheet that closes, a step that moves on); null where Return
    // after a failure does not save again (Next goes on without the save, its banner
    // offers Retry).
    std::function<bool()> saved;
};

// Return on the button with a failure to come, then (where it retries) Return again with a
// success to come: a fault for each thing a reader hears or the keyboard does otherwise.
inline QStringList busyDefaultButtonFaults(AccessibilityProbe &probe, QQuickWindow &window, const BusySave &save)
{
    QStringList faults;
    const auto fault = [&](const QString &text) { faults << save.what + ": " + text; };
    QList<QString> stops;
    const QMetaObject::Connection watch = QObject::connect(&window, &QQuickWindow::activeFocusItemChanged, [&] {
        QQuickItem *item = window.activeFocusItem();
        QAccessibleInterface *accessible = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
        stops << (accessible ? accessible->text(QAccessible::Name) : QStringLiteral("(nothing)"));
    });
    const auto expectKeyboardKept = [&](const char *when) {
        if (window.activeFocusItem() != save.button || !stops.isEmpty())
            fault(QStringLiteral("%1, the keyboard went to %2").arg(when, stops.join(", ")));
        stops.clear();
    };
    const auto expectTold = [&](const char *when, const QStringList &heard, const QStringList &told) {
        if (heard != told)
            fault(QStringLiteral("%1, a reader hears [%2], not [%3]").arg(when, heard.join(" | "), told.join(" | ")));
    };
    const QString savingWords = QStringLiteral("Saving…");

    save.button->forceActiveFocus(Qt::TabFocusReason);
    stops.clear();
    const int before = save.savesSent();
    save.holdNextAnswer(false);
    // Return, as a user presses it on the button, until the save it starts is sent.
    const auto pressReturnUntilSent = [&](int saves) {
        return alertsHeardDuring(probe, window, [&] {
            QTest::keyClick(&window, Qt::Key_Return);
            EXPECT_TRUE(waitUntil([&] { return save.savesSent() == before + saves; }));
            settle();
        });
    };
    expectTold("as Return starts the save", pressReturnUntilSent(1), {savingWords});
    expectKeyboardKept("while it saves");

    QString failure;
    const QStringList heardFailure = alertsHeardDuring(probe, window, [&] {
        save.releaseAnswer();
        EXPECT_TRUE(waitUntil([&] { return !(failure = save.failureShown()).isEmpty(); }));
        settle();
    });
    expectTold("as the save fails", heardFailure, {failure});
    expectKeyboardKept("once it failed");
    if (!save.saved) {
        QObject::disconnect(watch);
        return faults;
    }

    save.holdNextAnswer(true);
    expectTold("as Return after the failure tries again", pressReturnUntilSent(2), {savingWords});
    expectKeyboardKept("while it saves again");
    expectTold("as the save is done",
               alertsHeardDuring(probe, window, [&] {
                   save.releaseAnswer();
                   EXPECT_TRUE(waitUntil(save.saved));
               }),
               {QStringLiteral("Saved")});
    QObject::disconnect(watch);
    return faults;
}

} // namespace Velmo::Testing
