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
