// The application object tests and benchmarks run under, so that Qt objects, timers and
// posted jobs work: a widgets one when the executable links Qt Widgets, a headless GUI one
// when it links Qt GUI, a core one otherwise.
#pragma once

#if defined(QT_WIDGETS_LIB)
// Menus (the tray's) are widgets.
#include <QApplication>
using TestApplication = QApplication;
#elif defined(QT_GUI_LIB)
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

// Tests never open windows on a display: Qt's offscreen platform, unless the environment
// names another.
inline void useOffscreenPlatformUnlessSet()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

#if defined(QT_QUICK_LIB)
#include "ui/SceneGraphBackend.h"
#endif

// Views render with the application's own renderer, so their pictures and costs are the
// application's.
inline void useTheApplicationsRenderer()
{
#if defined(QT_QUICK_LIB)
    Velmo::chooseSceneGraphBackend();
#endif
}
