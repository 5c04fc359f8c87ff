// Which renderer Qt Quick draws the views with: its software renderer, unless the user
// picks another through QT_QUICK_BACKEND. The views are flat shapes, text and images, which
// the software renderer draws into the window's backing store at a small fraction of the
// cost of a software OpenGL driver on machines without a GPU, and with no graphics driver
// loaded (tens of megabytes) on machines with one. Call before the first Qt Quick window.
#pragma once

#include <QQuickWindow>
#include <QSGRendererInterface>

namespace Velmo {

inline void chooseSceneGraphBackend()
{
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") && qEnvironmentVariableIsEmpty("QMLSCENE_DEVICE"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

} // namespace Velmo
