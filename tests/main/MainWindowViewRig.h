// The main window's real view over a window model, for view tests: built and shown at
// 960 x 680, with lookups through the visual tree, real mouse clicks, and pictures (light
// and dark) saved into build/pictures, also at 960 x 540, where the content rules are
// checked too. Any QML warning fails the test.
#pragma once

#include "main/MainWindowModel.h"
#include "support/RealClick.h"
#include "support/DarkPictures.h"
#include "support/DrawnContrast.h"
#include "support/EventLoop.h"
#include "support/QmlWarnings.h"
#include "support/ViewContentRules.h"
#include "support/ViewStateRules.h"
#include "ui/kit/Kit.h"

#include <QDir>
#include <QGuiApplication>
#include <QPalette>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQuickTest/quicktest.h>
#include <gtest/gtest.h>

namespace Velmo::Testing {

class MainWindowViewRig {
public:
    explicit MainWindowViewRig(MainWindowModel &mainWindow)
    {
        QDir().mkpath(folder);
        Kit::of(engine);
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.setInitialProperties({{"mainWindow", QVariant::fromValue<QObject *>(&mainWindow)}});
        view.setSource(QUrl("qrc:/qt/qml/Velmo/Main/MainWindowView.qml"));
        view.resize(960, 680);
        view.show();
        settle();
    }
    ~MainWindowViewRig()
    {
        QStringList unexpected = warnings.messages();
        for (const QString &line : expectedLog)
            unexpected.removeAll(line);
        EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join('\n').toStdString();
    }

    // Through the visual tree: a repeater's tiles are not the QObject children of the view.
    static QQuickItem *findIn(QQuickItem *item, const QString &name)
    {
        if (item->objectName() == name)
            return item;
        for (QQuickItem *child : item->childItems()) {
            if (QQuickItem *found = findIn(child, name))
                return found;
        }
        return nullptr;
    }
    // Popups live in the window's overlay, beside the root item.
    QQuickItem *find(const char *name) const { return findIn(view.contentItem(), QString::fromUtf8(name)); }
    QQuickItem *page() const { return qvariant_cast<QQuickItem *>(find("page")->property("item")); }

    // A real press and release of the left button at the middle of the named item.
    void click(const char *name)
    {
        QQuickItem *button = find(name);
        ASSERT_TRUE(button) << name;
        clickItem(button);
    }
    void clickItem(QQuickItem *button)
    {
        ASSERT_TRUE(button);
        ASSERT_TRUE(button->isVisible()) << button->objectName().toStdString();
        clickAtCentre(&view, button);
        settle();
        // A replaced page is deleted later; let that happen now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Layouts and positioners place their items when the window next polishes, which comes
    // on an update timer a moment after the change, not with the events settle() handles:
    // geometry read before it is the old one.
    void settleLayout()
    {
        settle();
        EXPECT_TRUE(QQuickTest::qWaitForPolish(&view));
    }

    void save(const QString &name)
    {
        settle();
        // A new page fades in over 0.15 s.
        EXPECT_TRUE(waitUntil([&] { return !page() || page()->opacity() == 1.0; }));
        const QImage picture = view.grabWindow();
        ASSERT_FALSE(picture.isNull());
        EXPECT_TRUE(picture.save(folder + "/" + name + ".png")) << name.toStdString();
        expectReadableAsDrawn(view, name);
        const QImage dark = grabDark(view, [&] { expectReadableAsDrawn(view, name + "-dark"); });
        ASSERT_FALSE(dark.isNull());
        EXPECT_TRUE(dark.save(folder + "/" + name + "-dark.png")) << name.toStdString();
        ViewStateRules::check(view, name);
        ViewStateRules::checkContentFits(view, name, ViewStateRules::onSmallScreens(QSize(960, 680)), [&](QSize size) {
            if (size == QSize(960, 540))
                EXPECT_TRUE(saveLightAndDark(view, folder + "/" + name + "-960x540")) << name.toStdString();
        });
    }


    const QString folder = QStringLiteral(VELMO_PICTURES_DIR);
    // Error lines the test provokes on purpose (they reach the same handler as QML's).
    QStringList expectedLog;
    QmlWarnings warnings;
    QQmlEngine engine;
    QQuickView view{&engine, nullptr};
};

} // namespace Velmo::Testing
