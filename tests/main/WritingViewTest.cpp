// The Writing page in the main window: its buttons open and close the two sheets through
// the model, and pictures of the page, the manager at 3/5 and at 5/5 and the native-language
// sheet with a search into build/pictures/writing-*.png. Fails on any QML warning.
#include "main/MainWindowViewRig.h"
#include "main/WritingFixture.h"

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
