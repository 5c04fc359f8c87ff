#include "shell/InstallerWindow.h"

#include "shell/InstallerCoordinator.h"
#include "shell/QuickShellWindows.h"
#include "ui/kit/Kit.h"

#include <QIcon>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>

#include <cmath>

// The installer's view lives in the Velmo.Shell module.
Q_IMPORT_QML_PLUGIN(Velmo_ShellPlugin)

namespace Velmo {

namespace {

// Linux has no Dock to quit from: closing the window tells the coordinator, which ends
// the installer.
class InstallerQuickView final : public QQuickView {
public:
    explicit InstallerQuickView(InstallerCoordinator &coordinator)
        : m_coordinator(&coordinator)
    {
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        QQuickView::closeEvent(event);
        if (m_coordinator)
            m_coordinator->windowClosed();
    }

private:
    QPointer<InstallerCoordinator> m_coordinator;
};

} // namespace

std::unique_ptr<QQuickView> makeInstallerWindow(InstallerCoordinator &coordinator)
{
    std::unique_ptr<QQuickView> view = std::make_unique<InstallerQuickView>(coordinator);
    view->setTitle(QStringLiteral("Install Velmo Rire"));
    view->setFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    Kit::of(*view->engine());
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setInitialProperties({{QStringLiteral("installer"), QVariant::fromValue<QObject *>(&coordinator)}});
    view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Velmo/Shell/InstallerView.qml")));
    // A fixed size the user cannot change; only a long failure makes it taller, so that
    // every line shows.
    const auto fixSize = [window = view.get()](QSize size) {
        window->setMinimumSize(size);
        window->setMaximumSize(size);
        window->resize(size);
    };
    fixSize(QSize(420, 220));
    if (QQuickItem *root = view->rootObject()) {
        QObject::connect(root, &QQuickItem::implicitHeightChanged, view.get(), [fixSize, root] {
            fixSize(QSize(420, std::max(220, int(std::ceil(root->implicitHeight())))));
        });
    }
    view->setIcon(QIcon(QStringLiteral(":/icons/app.velmo.Velmo-128.png")));
    centreOnScreen(*view);
    // A failure waits for the user's answer: the window comes to the front with it, above a
    // window that stays on top of the others too (the onboarding window of a copy that still
    // runs, say), unless the user has closed it.
    QObject::connect(&coordinator.state(), &InstallerState::failureMessageChanged, view.get(),
                     [window = view.get(), &state = coordinator.state()] {
                         if (state.failureMessage().isEmpty() || !window->isVisible())
                             return;
                         window->setFlag(Qt::WindowStaysOnTopHint, true);
                         window->raise();
                         window->requestActivate();
                     });
    return view;
}

} // namespace Velmo
