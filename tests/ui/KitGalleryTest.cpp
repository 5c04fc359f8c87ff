// Renders every kit component in its main states, in the light and the dark appearance,
// into build/pictures/kit-*.png for a person to look at, and fails on any QML warning.
#include "ui/kit/Kit.h"

#include "platform/InMemoryAccessibilityPreferences.h"
#include "support/DrawnContrast.h"
#include "support/EventLoop.h"
#include "support/QmlWarnings.h"
#include "support/ViewStateRules.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <gtest/gtest.h>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

struct Appearance {
    const char *name;
    QColor window;
    QColor text;
    AccessibilitySettings accessibility;
};

// The first visible, enabled item that Tab stops at, in the order of the visual tree.
QQuickItem *firstTabStop(QQuickItem *item)
{
    if (!item->isVisible() || !item->isEnabled())
        return nullptr;
    if (item->activeFocusOnTab())
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = firstTabStop(child))
            return found;
    }
    return nullptr;
}

// Pictures of one page of the gallery in one appearance; an empty image when it failed.
QImage render(QQmlEngine &engine, const QString &page, const Appearance &appearance,
             InMemoryAccessibilityPreferences &preferences)
{
    QPalette palette = QGuiApplication::palette();
    palette.setColor(QPalette::Window, appearance.window);
    palette.setColor(QPalette::WindowText, appearance.text);
    QGuiApplication::setPalette(palette);
    preferences.set(appearance.accessibility);

    QImage picture;
    {
        QQuickView view(&engine, nullptr);
        view.setResizeMode(QQuickView::SizeViewToRootObject);
        view.setSource(QUrl::fromLocalFile(QFileInfo(QStringLiteral(__FILE__)).dir().filePath("gallery/" + page + ".qml")));
        if (view.status() == QQuickView::Ready && view.rootObject()) {
            view.show();
            // The first control in Tab order holds the keyboard focus, so its ring shows.
            if (QQuickItem *first = firstTabStop(view.rootObject()))
                first->forceActiveFocus(Qt::TabFocusReason);
            settle();
            picture = view.grabWindow();
            expectReadableAsDrawn(view, QStringLiteral("kit-%1-%2").arg(page, QLatin1String(appearance.name)));
            ViewStateRules::check(view, page);
        }
    }
    return picture;
}

} // namespace

TEST(KitGallery, EveryComponentRendersInLightAndDarkWithoutWarnings)
{
    QmlWarnings warnings;
    const QString folder = QStringLiteral(VELMO_PICTURES_DIR);
    QDir().mkpath(folder);
    const QPalette saved = QGuiApplication::palette();
    InMemoryAccessibilityPreferences preferences;
    // One engine for every page: its image cache lives as long as it does.
    QQmlEngine engine;
    Kit::of(engine)->setAccessibilityPreferences(&preferences);

    const Appearance appearances[] = {
        {"light", QColor("#f6f6f4"), QColor("#1d1d1f"), {}},
        {"dark", QColor("#232323"), QColor("#f2f2f2"), {}},
        {"light-contrast-still", QColor("#f6f6f4"), QColor("#1d1d1f"), {true, false, true}},
    };
    const char *pages[] = {"HeadersAndCards", "StatusViews", "ButtonsAndSheet", "Keycaps", "Rows"};
    for (const Appearance &appearance : appearances) {
        for (const char *page : pages) {
            const QImage picture = render(engine, page, appearance, preferences);
            ASSERT_FALSE(picture.isNull()) << page << " " << appearance.name;
            // The page is drawn: its background is the appearance's window colour.
            EXPECT_EQ(QColor(picture.pixel(2, 2)).name(), appearance.window.name()) << page << " " << appearance.name;
            EXPECT_TRUE(picture.save(folder + "/kit-" + page + "-" + appearance.name + ".png")) << page;
        }
    }
    QGuiApplication::setPalette(saved);
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join('\n').toStdString();
}
