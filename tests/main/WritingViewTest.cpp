// The Writing page in the main window: its buttons open and close the two sheets through
// the model, the manager's footer stays in the window with the full list open, and
// pictures of the page, the manager at 3/5 and at 5/5 and the native-language sheet with a
// search into build/pictures/writing-*.png. Fails on any QML warning.
#include "fakes/LongLanguageCatalogue.h"
#include "main/MainWindowViewRig.h"
#include "main/WritingFixture.h"
#include "support/ViewStateRules.h"

#include <QAccessible>
#include <QQuickItem>
#include <QWheelEvent>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

class WritingViewTest : public WritingFixture, public MainWindowViewRig {
public:
    WritingViewTest()
        : MainWindowViewRig(mainWindow)
    {
    }

    WritingPageModel *writing() const { return qvariant_cast<WritingPageModel *>(page()->property("model")); }
    bool sheetOpen(const char *name) const
    {
        auto *sheet = view.rootObject()->findChild<QObject *>(name);
        return sheet && sheet->property("opened").toBool();
    }
    void showWriting()
    {
        mainWindow.select(int(SidebarTab::writing));
        settle();
        ASSERT_TRUE(writing());
    }
    // Where `item` lies in the window.
    static QRectF sceneRect(const QQuickItem *item)
    {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }
    // The mouse wheel turned one notch towards the user over the middle of `item`.
    void wheelDownOver(const QQuickItem *item)
    {
        const QPointF centre = sceneRect(item).center();
        QWheelEvent wheel(centre, view.mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&view, &wheel);
        settle();
    }
};

TEST_F(WritingViewTest, TheButtonsOpenTheSheetsAndCancelOrAPickClosesThem)
{
    signInAlice();
    showWriting();
    click("manageLanguages");
    ASSERT_TRUE(waitUntil([&] { return sheetOpen("languageManagerSheet"); }));
    click("cancelLanguages");
    EXPECT_TRUE(waitUntil([&] { return !find("cancelLanguages") || !find("cancelLanguages")->isVisible(); }));
    EXPECT_FALSE(writing()->showingLanguageManager());

    click("changeNativeLanguage");
    ASSERT_TRUE(waitUntil([&] { return sheetOpen("nativeLanguageSheet"); }));
    click("native-en");
    EXPECT_FALSE(writing()->showingProfileLanguagePicker());
    EXPECT_TRUE(waitUntil([&] { return !sheetOpen("nativeLanguageSheet"); }));
    EXPECT_TRUE(waitUntil([&] { return authService.profile(aliceId)->value("native_language") == "en"; }));
}

// A sheet or panel opens with the keyboard on its first control, ringed: Space, Return and
// Tab act from where a keyboard user sees.
TEST_F(WritingViewTest, EachSheetAndPanelOpensWithTheKeyboardOnItsFirstControl)
{
    signInAlice();
    const struct {
        const char *opens;
        std::function<void(WritingViewTest &)> open;
        const char *firstControl;
    } cases[] = {
        {"account popover", [](WritingViewTest &t) { t.click("accountButton"); }, "signOutButton"},
        {"sign-out confirmation", [](WritingViewTest &t) { t.click("signOutButton"); }, "cancelSignOut"},
        {"language manager",
         [](WritingViewTest &t) {
             QTest::keyClick(&t.view, Qt::Key_Escape);
             QTest::keyClick(&t.view, Qt::Key_Escape);
             t.showWriting();
             t.click("manageLanguages");
         },
         "cycle-zh-Hans"},
        {"native-language sheet",
         [](WritingViewTest &t) {
             t.click("cancelLanguages");
             t.click("changeNativeLanguage");
         },
         "notSetChip"},
        {"hotkey editor",
         [](WritingViewTest &t) {
             t.writing()->closeNativeLanguagePicker();
             t.mainWindow.select(int(SidebarTab::settings));
             settle();
             t.click("changeShortcut");
         },
         "preset-0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.opens);
        c.open(*this);
        EXPECT_TRUE(waitUntil([&] { return view.activeFocusItem() && view.activeFocusItem()->objectName() == c.firstControl; }, 5000))
            << (view.activeFocusItem() ? view.activeFocusItem()->objectName().toStdString() : "nothing") << " has the keyboard";
        if (QQuickItem *focused = view.activeFocusItem(); focused && focused->objectName() == c.firstControl) {
            const QQuickItem *ring = findIn(focused, "focusRing");
            EXPECT_TRUE(ring && ring->isVisible());
        }
    }
}

// Five languages and the full list open make more than the window holds: the list gives
// way, Cancel and Save stay inside the window and the sheet, and the wheel scrolls the
// list alone.
TEST_F(WritingViewTest, WithTheFullListOpenTheFooterStaysInViewAndOnlyTheListScrolls)
{
    const QStringList five{"auto", "en", "ja", "ko", "fr"};
    signInAlice();
    storeCycle(five);
    showWriting();
    click("manageLanguages");
    ASSERT_TRUE(waitUntil([&] { return sheetOpen("languageManagerSheet"); }));
    click("moreLess");
    ASSERT_TRUE(writing()->showingAllOutputLanguages());
    settleLayout();

    auto *sheet = view.rootObject()->findChild<QObject *>("languageManagerSheet");
    auto *sheetArea = qvariant_cast<QQuickItem *>(sheet->property("contentItem"));
    QQuickItem *list = find("languageList");
    ASSERT_TRUE(sheetArea && list && list->isVisible());
    auto *listArea = qvariant_cast<QQuickItem *>(list->property("contentItem"));
    ASSERT_TRUE(listArea);
    const QRectF window(0, 0, view.width(), view.height());
    for (const char *name : {"cancelLanguages", "saveLanguages"}) {
        SCOPED_TRACE(name);
        const QRectF button = sceneRect(find(name));
        EXPECT_TRUE(window.contains(button)) << button.y() << " of " << window.height();
        EXPECT_TRUE(sceneRect(sheetArea).contains(button)) << "within the sheet's visible area";
    }
    EXPECT_LE(sheetArea->property("contentHeight").toReal(), sheetArea->height()) << "the sheet has nothing to scroll";
    ASSERT_GT(listArea->property("contentHeight").toReal(), listArea->height()) << "the list has more than it shows";

    const QRectF saveBefore = sceneRect(find("saveLanguages"));
    wheelDownOver(list);
    EXPECT_TRUE(waitUntil([&] { return listArea->property("contentY").toReal() > 0; })) << "the list scrolls";
    EXPECT_EQ(sheetArea->property("contentY").toReal(), 0.0) << "the sheet does not";
    EXPECT_EQ(sceneRect(find("saveLanguages")), saveBefore);
    save("writing-manager-5of5-list-scrolled");

    // The smallest window: the list gives way down to three whole rows, the sheet then
    // scrolls as a whole and its footer stays in view, wherever the sheet is scrolled.
    const qreal listHeightBefore = listArea->height();
    view.resize(860, 600);
    settleLayout();
    const qreal rowHeight = find("row-en")->height();
    EXPECT_LT(listArea->height(), listHeightBefore);
    EXPECT_GE(listArea->height(), 3 * rowHeight) << "three whole rows still show";
    // The sheet scrolls the list whole into view, above the footer's band, not under it.
    const QRectF listShown = sceneRect(listArea);
    EXPECT_LE(listShown.bottom(), sceneRect(find("cancelLanguages")).top() - 12) << "the footer covers the list";
    EXPECT_GE(listShown.top(), sceneRect(sheetArea).top());
    save("writing-manager-5of5-smallest-window");
    for (const qreal scrolled : {0.0, 1.0}) {
        sheetArea->setProperty("contentY", scrolled * (sheetArea->property("contentHeight").toReal() - sheetArea->height()));
        settleLayout();
        for (const char *name : {"cancelLanguages", "saveLanguages"})
            EXPECT_TRUE(sceneRect(sheetArea).contains(sceneRect(find(name)))) << name << " scrolled " << scrolled;
    }
    sheetArea->setProperty("contentY", 0);
    settleLayout();

    backend.script("POST", languagesPath, {HttpResponse::json(200, configurationAnswer(five))});
    click("saveLanguages");
    ASSERT_TRUE(waitUntil([&] { return !writing()->showingLanguageManager(); }));
    const auto posts = backend.requestsTo(languagesPath);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].body, R"({"preferredOutputLanguages":["auto","en","ja","ko","fr"]})");
    EXPECT_TRUE(waitUntil([&] { return !sheetOpen("languageManagerSheet"); }));
}

// A save that fails is told as it appears: the alert that shows carries its words at that
// moment, not an empty alert named a moment later.
TEST_F(WritingViewTest, AFailedSaveIsAnnouncedWithItsText)
{
    signInAlice();
    storeCycle({"auto", "en", "ja"});
    showWriting();
    click("manageLanguages");
    ASSERT_TRUE(waitUntil([&] { return sheetOpen("languageManagerSheet"); }));
    writing()->toggleOutputLanguage("ko");
    settle();
    ViewStateRules::AccessibilityEvents heard(view);
    HttpResponse failure = HttpResponse::json(500, "{}");
    failure.hold = true;
    backend.script("POST", languagesPath, {failure});
    // Saved from the keyboard: busy, Save keeps it, with its ring.
    find("saveLanguages")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(&view, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return languageSaves().size() == 1; }));
    save("writing-manager-saving");
    EXPECT_EQ(view.activeFocusItem(), find("saveLanguages"));
    backend.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return !writing()->languageSaveFailure().isEmpty(); }));
    settle();
    const QString alert = QString("show 0x%1 '%2'").arg(int(QAccessible::Notification), 0, 16).arg(writing()->languageSaveFailure());
    EXPECT_TRUE(heard.events().contains(alert)) << heard.events().join('\n').toStdString();
    EXPECT_TRUE(heard.emptyAlerts().isEmpty()) << heard.emptyAlerts().join('\n').toStdString();
    EXPECT_EQ(view.activeFocusItem(), find("saveLanguages"));
    save("writing-manager-save-failed");
}

// Tab walks the full language list row by row, in its order with a catalogue as long as the
// real one: each row it reaches is scrolled into the list's view, down to the last language
// and on to the sheet's buttons.
TEST_F(WritingViewTest, TabScrollsTheLanguageListToTheFocusedRow)
{
    signInAlice();
    storeCycle({"auto", "en"}, longLanguageCatalogue());
    showWriting();
    click("manageLanguages");
    ASSERT_TRUE(waitUntil([&] { return sheetOpen("languageManagerSheet"); }));
    click("moreLess");
    settleLayout();
    QQuickItem *list = find("languageList");
    auto *listArea = qvariant_cast<QQuickItem *>(list->property("contentItem"));
    ASSERT_TRUE(listArea);
    ASSERT_GT(listArea->property("contentHeight").toReal(), listArea->height());

    QStringList rowsInOrder;
    for (const QVariant &row : writing()->languageRows()) {
        if (row.toMap().value("enabled").toBool())
            rowsInOrder << "row-" + row.toMap().value("id").toString();
    }
    ASSERT_GE(rowsInOrder.size(), 40);
    find("searchField")->forceActiveFocus(Qt::TabFocusReason);
    QStringList reached;
    for (int presses = 0; presses < 80; ++presses) {
        QTest::keyClick(&view, Qt::Key_Tab);
        settleLayout();
        QQuickItem *focused = view.activeFocusItem();
        ASSERT_TRUE(focused);
        if (!focused->objectName().startsWith("row-"))
            break;
        reached << focused->objectName();
        EXPECT_TRUE(sceneRect(listArea).contains(sceneRect(focused))) << focused->objectName().toStdString();
    }
    EXPECT_EQ(reached, rowsInOrder);
    EXPECT_GT(listArea->property("contentY").toReal(), 0.0);
    save("writing-manager-keyboard-last-row");
}

TEST_F(WritingViewTest, PicturesOfThePageAndItsSheets)
{
    signInAlice("zh-Hans");
    storeCycle({"auto", "en", "ja"});
    appState.setDiraModeEnabled(true);
    showWriting();
    save("writing-page");

    writing()->openLanguageManager();
    ASSERT_TRUE(waitUntil([&] { return sheetOpen("languageManagerSheet"); }));
    save("writing-manager-3of5");

    writing()->toggleOutputLanguage("ko");
    writing()->toggleOutputLanguage("fr");
    writing()->toggleAllOutputLanguages();
    save("writing-manager-5of5");
    writing()->closeLanguageManager();
    ASSERT_TRUE(waitUntil([&] { return !sheetOpen("languageManagerSheet"); }));

    writing()->openNativeLanguagePicker();
    writing()->toggleAllProfileLanguages();
    writing()->setProfileLanguageSearchText("an");
    ASSERT_TRUE(waitUntil([&] { return sheetOpen("nativeLanguageSheet"); }));
    save("writing-native-search");
    writing()->closeNativeLanguagePicker();
    ASSERT_TRUE(waitUntil([&] { return !sheetOpen("nativeLanguageSheet"); }));

    authService.setOffline(true);
    writing()->selectProfileLanguage("ko");
    ASSERT_TRUE(waitUntil([&] { return writing()->saveStatusBanner().value("actionTitle") == "Retry"; }));
    save("writing-page-save-failed");
}

} // namespace
