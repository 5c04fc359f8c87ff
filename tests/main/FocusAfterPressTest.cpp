// Every control of every state of the main window, pressed by the keyboard as a user does,
// leaves the keyboard on a showing control with its ring drawn: on the control itself or a
// sensible neighbour, never on nothing or on a control that went away. The states are
// those the picture tests render; each is built afresh after a press that changed it.
#include "main/MainWindowViewRig.h"
#include "main/WritingFixture.h"
#include "support/ViewStateRules.h"

#include <functional>
#include <memory>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

// One state's window with its models, made again for each press that changes it.
class PressedWindow : public WritingFixture, public MainWindowViewRig {
public:
    PressedWindow()
        : MainWindowViewRig(mainWindow)
    {
    }
    void TestBody() override {}

    WritingPageModel *writing() const { return qvariant_cast<WritingPageModel *>(page()->property("model")); }
    void waitForSheet(const char *name)
    {
        auto *sheet = view.rootObject()->findChild<QObject *>(name);
        ASSERT_TRUE(sheet) << name;
        ASSERT_TRUE(waitUntil([&] { return sheet->property("opened").toBool(); })) << name;
        settleLayout();
    }
};

struct PressedState {
    const char *name;
    std::function<void(PressedWindow &)> setUp;
};

const PressedState pressedStates[] = {
    {"home", [](PressedWindow &w) { w.appState.updatePermissions(true, false); }},
    {"help", [](PressedWindow &w) { w.mainWindow.select(int(SidebarTab::help)); }},
    {"settings",
     [](PressedWindow &w) {
         w.updatesAvailable = true;
         w.signInAlice("zh-Hans");
         w.mainWindow.select(int(SidebarTab::settings));
     }},
    {"hotkey editor",
     [](PressedWindow &w) {
         w.mainWindow.select(int(SidebarTab::settings));
         settle();
         w.click("changeShortcut");
         w.waitForSheet("hotkeyEditor");
     }},
    {"writing",
     [](PressedWindow &w) {
         w.signInAlice("zh-Hans");
         w.storeCycle({"auto", "en", "ja"});
         w.mainWindow.select(int(SidebarTab::writing));
     }},
    {"language manager, all languages",
     [](PressedWindow &w) {
         w.signInAlice("zh-Hans");
         w.storeCycle({"auto", "en", "ja"});
         w.mainWindow.select(int(SidebarTab::writing));
         settle();
         w.writing()->openLanguageManager();
         w.writing()->toggleAllOutputLanguages();
         w.writing()->setLanguageSearchText("pan");
         w.waitForSheet("languageManagerSheet");
     }},
    {"native language, all languages",
     [](PressedWindow &w) {
         w.signInAlice("zh-Hans");
         w.mainWindow.select(int(SidebarTab::writing));
         settle();
         w.writing()->openNativeLanguagePicker();
         w.writing()->toggleAllProfileLanguages();
         w.writing()->setProfileLanguageSearchText("pan");
         w.waitForSheet("nativeLanguageSheet");
     }},
    {"account, signed out",
     [](PressedWindow &w) {
         w.click("accountButton");
         w.waitForSheet("accountPopover");
     }},
    {"account, signed in",
     [](PressedWindow &w) {
         w.signInAlice();
         w.click("accountButton");
         w.waitForSheet("accountPopover");
     }},
    {"sign-out confirmation",
     [](PressedWindow &w) {
         w.signInAlice();
         w.click("accountButton");
         w.waitForSheet("accountPopover");
         w.click("signOutButton");
         w.waitForSheet("signOutConfirmation");
     }},
};

TEST(FocusAfterPress, EveryControlOfEveryMainWindowStateLeavesTheKeyboardOnARingedControl)
{
    QStringList faults;
    QStringList pressed;
    std::unique_ptr<PressedWindow> window;
    for (const PressedState &state : pressedStates) {
        const QStringList found = ViewStateRules::pressFaults([&] {
            window.reset();
            window = std::make_unique<PressedWindow>();
            state.setUp(*window);
            window->settleLayout();
            return &window->view;
        }, &pressed);
        for (const QString &fault : found)
            faults << QString::fromUtf8(state.name) + ": " + fault;
    }
    window.reset();
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

} // namespace
