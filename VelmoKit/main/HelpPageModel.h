// The Help page: the keys of the current hotkey, the two permissions as AppState holds
// them, the way to Settings and the support address. Main thread.
#pragma once

#include "main/MainWindowModel.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace Velmo {

class HelpPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(Velmo::MainWindowModel *mainWindow READ mainWindow WRITE setMainWindow NOTIFY changed)
    Q_PROPERTY(int hotkeyMode READ hotkeyMode NOTIFY changed)
    Q_PROPERTY(QStringList hotkeyKeys READ hotkeyKeys NOTIFY changed)
    Q_PROPERTY(bool hasMicPermission READ hasMicPermission NOTIFY changed)
    Q_PROPERTY(bool hasAccessibilityPermission READ hasAccessibilityPermission NOTIFY changed)
    Q_PROPERTY(bool showsOpenSettings READ showsOpenSettings NOTIFY changed)
    Q_PROPERTY(QUrl supportMailUrl READ supportMailUrl CONSTANT)

public:
    explicit HelpPageModel(QObject *parent = nullptr);

    MainWindowModel *mainWindow() const { return m_mainWindow; }
    void setMainWindow(MainWindowModel *mainWindow);

    int hotkeyMode() const;
    // The keys this keyboard presses for the hotkey, left to right.
    QStringList hotkeyKeys() const;
    bool hasMicPermission() const;
    bool hasAccessibilityPermission() const;
    bool showsOpenSettings() const { return !(hasMicPermission() && hasAccessibilityPermission()); }
    QUrl supportMailUrl() const;

    Q_INVOKABLE void openSettings();

Q_SIGNALS:
    void changed();

private:
    QPointer<MainWindowModel> m_mainWindow;
};

} // namespace Velmo
