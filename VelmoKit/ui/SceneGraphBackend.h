// How the views reach the screen, chosen before the first window:
//  - Qt Quick draws with its software renderer, unless the user picks another through
//    QT_QUICK_BACKEND. The views are flat shapes, text and images, which the software
//    renderer draws into the window's backing store at a small fraction of the cost of a
//    software OpenGL driver on machines without a GPU, and with no graphics driver loaded
//    (tens of megabytes) on machines with one.
//  - On X11 the backing store goes to the server in plain requests, not through shared
//    memory (QT_XCB_NO_MITSHM). Qt's shared-memory path waits for a round trip to the X
//    server before it paints over what the previous frame sent, and the bubble repaints
//    its waveform 30 times a second; what it sends each frame is a few kilobytes.
//  - A window draws its next frame at the next turn of the event loop after something
//    changed (QT_QPA_UPDATE_IDLE_TIME=0), not after Qt's default 5 ms wait, which woke the
//    main thread a second time for every frame of the waveform.
// A value the user has set is kept. Call before the application object is made.
#pragma once

#include <QQuickWindow>
#include <QSGRendererInterface>

namespace Velmo {

inline void chooseSceneGraphBackend()
{
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") && qEnvironmentVariableIsEmpty("QMLSCENE_DEVICE"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    if (!qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME"))
        qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
}

} // namespace Velmo
