// What the main window's pages share: the window's model they read AppState and the clock
// through, `changed` whenever one of the AppState values a page shows changes, and the
// way to the Settings page. Main thread.
#pragma once

#include "main/MainWindowModel.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <initializer_list>
#include <vector>

namespace Velmo {

class MainPageModel : public QObject {
    Q_OBJECT
    QML_ANONYMOUS

    Q_PROPERTY(Velmo::MainWindowModel *mainWindow READ mainWindow WRITE setMainWindow NOTIFY changed)

public:
    using AppStateSignal = void (AppState::*)();

    MainWindowModel *mainWindow() const { return m_mainWindow; }
    void setMainWindow(MainWindowModel *mainWindow);

    Q_INVOKABLE void openSettings();

Q_SIGNALS:
    void changed();

protected:
    // `inputs`: the AppState signals of the values the page shows.
    MainPageModel(std::initializer_list<AppStateSignal> inputs, QObject *parent);
    // None before the window's model is set.
    const AppState *appState() const;

private:
    std::vector<AppStateSignal> m_inputs;
    QPointer<MainWindowModel> m_mainWindow;
};

} // namespace Velmo
