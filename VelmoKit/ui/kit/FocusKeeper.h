// Keeps the keyboard on a control when the control it was on goes away under it: a chip
// the press removed, a row a list made again, a Clear button that hid once the field was
// empty. Qt then leaves the keyboard with the list, the sheet, a hidden item or the list's
// first row, and the next Tab starts over from the top. The keeper puts it back on the
// control made again under the same name, else on the nearest control that stood after a
// removed one (before a hidden one: what it belonged to), within the same sheet. It never
// moves the keyboard out of a sheet that closed (the sheet gives it back to its opener) nor
// away from a control the user moved to while the old one still showed.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

class QQuickItem;
class QQuickWindow;

namespace Velmo {

class FocusKeeper final : public QObject {
    Q_OBJECT

public:
    // Idempotent: one keeper per window, which it lives as long as.
    static void keep(QQuickWindow *window);
    // Whether the control the keyboard was last on had come by the keyboard (its ring shown).
    static bool lastFocusFromKeyboard(QQuickWindow *window);
    // The view places the keyboard itself (a step replaced by the next): the keeper puts it
    // back nowhere until it is on a control again.
    static void standAside(QQuickWindow *window);

private:
    explicit FocusKeeper(QQuickWindow *window);
    void focusChanged();
    void remember(QQuickItem *control);
    bool placedOnPurpose(QQuickItem *focused) const;
    void scheduleRecovery();
    void recover();

    QQuickWindow *m_window;
    QPointer<QQuickItem> m_control;
    QString m_name;
    QStringList m_after;
    QStringList m_before;
    QPointer<QQuickItem> m_sheet;
    bool m_inSheet = false;
    bool m_fromKeyboard = false;
    bool m_tracking = false;
    bool m_recoveryPending = false;
    QList<QMetaObject::Connection> m_watches;
};

} // namespace Velmo
