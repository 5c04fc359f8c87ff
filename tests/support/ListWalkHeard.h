// A list of rows walked by the keyboard end to end and back, as a reader hears it over the
// accessibility bus: every row it may stop on, in the list's own order, both ways, whatever
// part of the list is in view.
#pragma once

#include "support/AccessibilityProbe.h"

#include <QString>
#include <QStringList>

class QQuickItem;
class QQuickWindow;

namespace Velmo::Testing {

// What Qt's bridge logs when the accessibility registry answers a key's notice late, as a
// loaded machine's may: the key still comes, a moment later. A walk presses many keys.
inline const QString lateKeyNotice = QStringLiteral(
    "QSpiApplication::keyEventError  \"org.freedesktop.DBus.Error.NoReply\" \"Did not receive a reply. Possible "
    "causes include: the remote application did not send a reply, the message bus security policy blocked the "
    "reply, the reply timeout expired, or the network connection was broken.\"");

struct ListWalk {
    QString what;          // names the list in the faults
    QQuickItem *before;    // the control Tab enters the list from
    QStringList rows;      // the names of the rows the keyboard stops on, in the model's order
    QString after;         // the name of the control Tab leaves the list for
};

// Walks `walk` in `window` by keyboard at a reader's pace (each key once the stop before it
// is heard): Tab from the control before the list through every row to the control after
// it, and Shift+Tab back; then Down from the first row to the last and Up back, neither
// going past the ends. A fault for each walk a reader hears otherwise, with what was heard.
QStringList listWalkFaults(AccessibilityProbe &probe, QQuickWindow &window, const ListWalk &walk);

} // namespace Velmo::Testing
