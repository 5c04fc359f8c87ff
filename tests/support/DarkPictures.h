// Pictures of a window in the dark appearance beside its light one: the desktop's palette
// turns dark (window and text), the window settles and is grabbed, and the palette is put
// back. The views follow the palette as they do when the desktop's appearance changes.
#pragma once

#include "support/EventLoop.h"

#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QQuickWindow>
#include <QString>

#include <functional>

namespace Velmo::Testing {

inline QPalette darkDesktopPalette(QPalette palette)
{
    palette.setColor(QPalette::Window, QColor("#232323"));
    palette.setColor(QPalette::WindowText, QColor("#f2f2f2"));
    palette.setColor(QPalette::Base, QColor("#1b1b1b"));
    palette.setColor(QPalette::Text, QColor("#f2f2f2"));
    palette.setColor(QPalette::Button, QColor("#2f2f2f"));
    palette.setColor(QPalette::ButtonText, QColor("#f2f2f2"));
    // Greyed text stays greyed, as a dark desktop theme draws it (widgets read these).
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, QColor("#808080"));
    palette.setColor(QPalette::Disabled, QPalette::Light, QColor("#232323"));
    return palette;
}

// `window` grabbed in the dark appearance; the palette is the light one again after.
// `whileDark` runs before the palette goes back (to check the window as it is drawn).
inline QImage grabDark(QQuickWindow &window, const std::function<void()> &whileDark = {})
{
    const QPalette light = QGuiApplication::palette();
    QGuiApplication::setPalette(darkDesktopPalette(light));
    settle();
    const QImage picture = window.grabWindow();
    if (whileDark)
        whileDark();
    QGuiApplication::setPalette(light);
    settle();
    return picture;
}

// `window` saved as it is drawn into `path`.png and, in the dark appearance, `path`-dark.png.
inline bool saveLightAndDark(QQuickWindow &window, const QString &path)
{
    return window.grabWindow().save(path + ".png") && grabDark(window).save(path + "-dark.png");
}

} // namespace Velmo::Testing
