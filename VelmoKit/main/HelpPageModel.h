// The Help page: the keys of the current hotkey, the two permissions as AppState holds
// them, the way to Settings and the support address. Main thread.
#pragma once

#include "main/MainPageModel.h"

#include <QStringList>
#include <QUrl>

namespace Velmo {

class HelpPageModel : public MainPageModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(int hotkeyMode READ hotkeyMode NOTIFY changed)
    Q_PROPERTY(QStringList hotkeyKeys READ hotkeyKeys NOTIFY changed)
    Q_PROPERTY(bool hasMicPermission READ hasMicPermission NOTIFY changed)
    Q_PROPERTY(bool hasAccessibilityPermission READ hasAccessibilityPermission NOTIFY changed)
    Q_PROPERTY(bool showsOpenSettings READ showsOpenSettings NOTIFY changed)

public:
    explicit HelpPageModel(QObject *parent = nullptr);

    int hotkeyMode() const;
    // The keys this keyboard presses for the hotkey, left to right.
    QStringList hotkeyKeys() const;
    bool hasMicPermission() const;
    bool hasAccessibilityPermission() const;
    bool showsOpenSettings() const { return !(hasMicPermission() && hasAccessibilityPermission()); }
    QUrl supportMailUrl() const;

    // A new mail to support in the desktop's mail application; a failure to open it is
    // the desktop's to show.
    Q_INVOKABLE void contactSupport();
};

} // namespace Velmo
