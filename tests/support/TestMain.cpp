// Test entry: a headless GUI application so that Qt objects, timers and posted jobs work,
// and the text catalogue is installed so error descriptions read as users see them.
#include <QGuiApplication>
#include <gtest/gtest.h>

#include "core/Localization.h"

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    Velmo::installLocalization();
    return RUN_ALL_TESTS();
}
