// The idle app while the user works in another program: with the main window open and no
// session, that program's keys and pointer reach none of our listeners on the Qt
// connection and make none of our windows draw, and nothing the window does not show
// keeps an animation running.
#include "AppWithTheDesktopsKeyboard.h"

#include "support/RequiredService.h"
#include "support/x11/QtConnectionRawInput.h"
#include "support/x11/X11TestClient.h"

#include <QQuickItem>
#include <QQuickView>

#include <gtest/gtest.h>

#include <functional>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

// The animations running in `window` on items it does not show (a closed sheet's, say),
// named by their item's class.
QStringList hiddenRunningAnimations(QQuickWindow &window)
{
    QStringList found;
    std::function<void(QObject *)> visit = [&](QObject *object) {
        if (object->inherits("QQuickAbstractAnimation") && object->property("running").toBool()) {
            QObject *owner = object->parent();
            while (owner && !qobject_cast<QQuickItem *>(owner))
                owner = owner->parent();
            if (owner && !static_cast<QQuickItem *>(owner)->isVisible())
                found << QString::fromLatin1(owner->metaObject()->className());
        }
        for (QObject *child : object->children())
            visit(child);
        // A repeater's items have their place among the items alone.
        if (auto *item = qobject_cast<QQuickItem *>(object)) {
            for (QQuickItem *child : item->childItems()) {
                if (child->parent() != object)
                    visit(child);
            }
        }
    };
    visit(window.contentItem());
    return found;
}

TEST(OtherProgramsInput, TypingAndPointerMovesElsewhereDrawNothingAndReachNoListener)
{
    VELMO_REQUIRE_NONE_MISSING(missingX11Desktop());
    AppModels models;
    AppComposition app(withTheDesktopsKeyboard(models.models()), models.config());
    models.storeAlicesSession();
    models.startUp(app);
    // The test X server has no tray: start-up opens the main window.
    QQuickView *main = app.windows().view(ShellWindow::main);
    ASSERT_TRUE(main && main->isVisible());
    FramesDrawn frames;
    QtConnectionRawInput rawInput;

    // The user turns to another program; our window draws itself without the focus.
    X11TestClient otherProgram;
    otherProgram.focus();
    ASSERT_GE(rawInput.heard(), 0);
    ASSERT_TRUE(frames.waitUntilStill());
    const int framesBefore = frames.count();
    const int heardBefore = rawInput.heard();

    // The client's window spans (0, 0) to (200, 100); ours is centred on the screen.
    const QRect path(10, 10, 110, 30);
    ASSERT_FALSE(main->frameGeometry().intersects(path)) << "the pointer would move over our window";
    ASSERT_TRUE(xdotool({"type", "--delay", "25", "typing elsewhere, at 80 keys a second"}));
    ASSERT_TRUE(xdotool({"mousemove", "--sync", "10", "10", "mousemove", "--sync", "120", "40", "mousemove",
                         "--sync", "60", "25", "click", "1", "mousemove", "--sync", "20", "35"}));
    ASSERT_TRUE(otherProgram.received().contains(QLatin1String("+k")));
    const int heard = rawInput.heard();
    settle();

    EXPECT_EQ(heard, heardBefore) << "raw input reached the Qt connection";
    // Nor does the window tick its animation clock for what it does not show.
    EXPECT_EQ(hiddenRunningAnimations(*main), QStringList{});
    EXPECT_EQ(frames.count(), framesBefore) << "a window of ours drew for another program's input";
}

} // namespace
