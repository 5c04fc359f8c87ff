#include "shell/InstallerWindow.h"

#include "shell/InstallerCoordinator.h"
#include "shell/QuickShellWindows.h"
#include "ui/kit/Kit.h"

#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>

#include <cmath>

// The installer's view lives in the Velmo.Shell module.
Q_IMPORT_QML_PLUGIN(Velmo_ShellPlugin)

namespace Velmo {

std::unique_ptr<QQuickView> makeInstallerWindow(InstallerCoordinator &coordinator)
{
    auto view = std::make_unique<QQuickView>();
    view->setTitle(QStringLiteral("Install Velmo Rire"));
    view->setFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    Kit::of(*view->engine());
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setInitialProperties({{QStringLiteral("installer"), QVariant::fromValue<QObject *>(&coordinator)}});
    view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Velmo/Shell/InstallerView.qml")));
    const QSize size(420, 220);
    view->resize(size);
    view->setMinimumSize(size);
    view->setMaximumWidth(size.width());
    // Grows in height (never in width) so every line of a long failure shows.
    if (QQuickItem *root = view->rootObject()) {
        QQuickView *window = view.get();
        QObject::connect(root, &QQuickItem::implicitHeightChanged, window, [window, root] {
            window->resize(420, std::max(220, int(std::ceil(root->implicitHeight()))));
        });
    }
    centreOnScreen(*view);
    return view;
}

} // namespace Velmo
