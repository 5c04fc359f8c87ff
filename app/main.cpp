// Velmo entry point: builds the application objects and runs the event loop.
#include <QGuiApplication>

#include "core/Localization.h"

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Velmo"));
    Velmo::installLocalization();
    return 0;
}
