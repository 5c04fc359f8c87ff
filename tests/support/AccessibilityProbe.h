// Reads and drives this test process's own windows over the AT-SPI bus, as a screen reader
// would, through the probe program (tests/support/atspiprobe). The probe runs as a separate
// process while this one keeps its event loop turning to answer the bus.
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace Velmo::Testing {

class AccessibilityProbe {
public:
    // The probe reads this process's windows, or those of the process `pid`.
    AccessibilityProbe() = default;
    explicit AccessibilityProbe(qint64 pid)
        : m_pid(pid)
    {
    }

    struct Result {
        int status = -1; // the probe's exit status; -1 when it did not finish
        QString output;
        QString errors;
        bool ok() const { return status == 0; }
    };

    // Every showing interactive object without a name, as "role<TAB>path" lines.
    QStringList unnamedObjects();
    // The whole showing tree, one object a line, for failure messages.
    QString tree();
    // Runs the named accessible action ("Press", "Toggle", "SetFocus") of the first showing
    // object with the accessible name `name`.
    Result act(const QString &name, const QString &action);
    Result setText(const QString &name, const QString &text);
    // The role and states ("push button checked,focused,…") of every object named `name`,
    // one line each, in the tree's order.
    Result states(const QString &name);
    // The role, name and description ("dialog 'Sign Out' 'Velmo will stop…'") of every
    // object named `name`, one line each.
    Result describe(const QString &name);
    // Where the first showing object named `name` is on the screen; none when none shows.
    std::optional<QRect> placeOf(const QString &name);
    // The same for the showing object that has the focus.
    std::optional<QRect> placeOfTheFocus();

    // The same within the popup menu whose item takes the focus through `moveFocus` (a
    // popup menu is no child of the application on the bus: a screen reader meets it through
    // its items' focus events). `moveFocus` runs again every quarter of a second until the
    // probe has heard a focus event: Qt's bridge sends them only once it has taken in the
    // probe's listener, which it does a moment after the probe registers it.
    QStringList unnamedInMenu(const std::function<void()> &moveFocus);
    Result actInMenu(const QString &name, const QString &action, const std::function<void()> &moveFocus);

    // The next alert the application announces (an object of the role notification that
    // appears, what Orca speaks) as "notification 'text'", once `raise` has run. `raise` runs again
    // every quarter of a second until the probe has heard one, as for the menus above.
    Result nextAlert(const std::function<void()> &raise);

    // The words of every alert a screen reader hears while `meanwhile` runs, in order: an
    // alert is heard as it shows (a notification; renamed while it shows, it is not). The alerts of the
    // windows are read first, so one that shows as it is being destroyed is heard with its
    // words. Words are read as the probe takes each event in, after `meanwhile`: a call
    // covers one change (alertsHeardDuring in support/AlertsHeard.h waits for it to be told).
    QStringList alertsDuring(const std::function<void()> &meanwhile);

    // What a screen reader says while `meanwhile` runs, in order: the alerts as above
    // ("alert: words") and each object that takes the focus ("focus: role 'name'
    // 'description'"), read as the probe takes the event in.
    QStringList heardDuring(const std::function<void()> &meanwhile);

    // How many events of each type ("object:state-changed:showing 2", one a line) the
    // application sends to a listening screen reader while `meanwhile` runs.
    Result eventsDuring(const std::function<void()> &meanwhile);

    // What a reader hears of the focus while FollowFocus runs.
    struct FocusHeard {
        // Waits up to `waitMs` for the next object of the application that takes the focus
        // and returns it as "role 'name'"; empty when none came.
        std::function<QString(int waitMs)> next;
        // Every object heard from now until all the application sent so far is in.
        std::function<QStringList()> catchUp;
    };
    // Follows the keyboard as a reader does while `meanwhile` runs. Qt's bridge sends focus
    // events only once it has taken in the probe's listener, a moment after the probe
    // registers it: move the focus until one is heard, then catch up, before counting on
    // them.
    Result followFocus(const std::function<void(const FocusHeard &heard)> &meanwhile);

    // True once the application shows up on the bus.
    bool waitUntilOnBus();

    // Runs the probe; `meanwhile` runs once the probe says it is listening.
    Result run(const QStringList &arguments, const std::function<void()> &meanwhile = {});

private:
    enum class Repeat { once, untilHeard, untilInputEnds };
    Result run(const QStringList &arguments, const std::function<void()> &meanwhile, Repeat repeat);
    qint64 pid() const;

    std::optional<qint64> m_pid;
};

} // namespace Velmo::Testing
