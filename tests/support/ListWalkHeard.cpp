#include "support/ListWalkHeard.h"

#include "support/EventLoop.h"

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <bit>

namespace Velmo::Testing {

namespace {

QString nameOf(QQuickItem *item)
{
    QAccessibleInterface *accessible = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

// "check box 'French'" -> "French"
QString nameIn(const QString &heard)
{
    const qsizetype open = heard.indexOf('\'');
    return open < 0 ? heard : heard.mid(open + 1).chopped(1);
}

// Counts the key events `window` has taken in. On the X server with a reader listening they
// come late, each once the accessibility registry has seen it: a key is done once its
// events, and those of the modifiers held with it, are in.
class KeysTakenIn : public QObject {
public:
    explicit KeysTakenIn(QQuickWindow &window) { window.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
            ++count;
        return false;
    }
};

struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char *name;
};

} // namespace

QStringList listWalkFaults(AccessibilityProbe &probe, QQuickWindow &window, const ListWalk &walk)
{
    QStringList faults;
    const auto fault = [&](const QString &text) { faults << walk.what + ": " + text; };
    if (!walk.before || walk.rows.isEmpty()) {
        fault(QStringLiteral("no control before the list, or no rows"));
        return faults;
    }
    const QString beforeName = nameOf(walk.before);
    KeysTakenIn keys(window);
    int keysSent = 0;
    // Pressed as a user does, once the key before is done: a press and a release, each
    // modifier's too.
    const auto click = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(&window, key, modifiers);
        keysSent += 2 * (1 + std::popcount(uint(modifiers.toInt())));
        waitUntil([&] { return keys.count >= keysSent; });
        settle();
    };
    const AccessibilityProbe::Result result = probe.followFocus([&](const AccessibilityProbe::FocusHeard &heard) {
        // The bridge tells the focus once it knows the probe listens: move it until it does.
        QQuickItem *neighbour = walk.before->nextItemInFocusChain(true);
        const bool told = waitUntil([&] {
            neighbour->forceActiveFocus(Qt::TabFocusReason);
            walk.before->forceActiveFocus(Qt::TabFocusReason);
            return !heard.next(250).isEmpty();
        });
        if (!told) {
            fault(QStringLiteral("the reader heard no focus"));
            return;
        }
        heard.catchUp();

        // Presses `step` `times` times, each once the reader has heard where the one before
        // went, and returns the names heard.
        const auto press = [&](const Step &step, qsizetype times) {
            QStringList names;
            for (qsizetype i = 0; i < times; ++i) {
                QQuickItem *from = window.activeFocusItem();
                click(step.key, step.modifiers);
                if (window.activeFocusItem() == from) {
                    names << QStringLiteral("(%1 left the keyboard on %2)").arg(step.name, nameOf(from));
                    continue;
                }
                names << nameIn(heard.next(kHangGuardMs));
            }
            // A key that passed a control on its way is heard after its last stop.
            for (const QString &extra : heard.catchUp())
                names << nameIn(extra) + QStringLiteral(" (more)");
            return names;
        };
        const auto expectHeard = [&](const char *how, const QStringList &got, const QStringList &expected) {
            if (got != expected)
                fault(QStringLiteral("%1 is heard as\n  %2\nnot\n  %3").arg(how, got.join(", "), expected.join(", ")));
        };
        QStringList down = walk.rows;
        QStringList up(walk.rows.crbegin(), walk.rows.crend());

        const Step tab{Qt::Key_Tab, Qt::NoModifier, "Tab"};
        const Step backtab{Qt::Key_Backtab, Qt::ShiftModifier, "Shift+Tab"};
        expectHeard("Tab from the control before the list", press(tab, down.size() + 1), down + QStringList{walk.after});
        expectHeard("Shift+Tab back from the control after it", press(backtab, up.size() + 1), up + QStringList{beforeName});

        // Down and Up from the first row, ending where they stop.
        press(tab, 1);
        const Step downKey{Qt::Key_Down, Qt::NoModifier, "Down"};
        const Step upKey{Qt::Key_Up, Qt::NoModifier, "Up"};
        QQuickItem *first = window.activeFocusItem();
        QStringList byDown = press(downKey, down.size() - 1);
        QQuickItem *last = window.activeFocusItem();
        click(Qt::Key_Down, Qt::NoModifier);
        if (window.activeFocusItem() != last)
            byDown << QStringLiteral("(Down went on past the last row to %1)").arg(nameOf(window.activeFocusItem()));
        expectHeard("Down from the first row", byDown, down.mid(1));
        QStringList byUp = press(upKey, up.size() - 1);
        click(Qt::Key_Up, Qt::NoModifier);
        if (window.activeFocusItem() != first)
            byUp << QStringLiteral("(Up went on past the first row to %1)").arg(nameOf(window.activeFocusItem()));
        expectHeard("Up from the last row", byUp, up.mid(1));
    });
    if (!result.ok())
        fault(QStringLiteral("the probe failed: %1").arg(result.errors.trimmed()));
    return faults;
}

} // namespace Velmo::Testing
