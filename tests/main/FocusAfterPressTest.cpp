// Every control of every state of the main window, pressed by the keyboard as a user does,
// leaves the keyboard on a showing control with its ring drawn: on the control itself or a
// sensible neighbour, never on nothing or on a control that went away. The states are
// those the picture tests render; each is built afresh after a press that changed it.
#include "main/MainWindowViewRig.h"
#include "main/WritingFixture.h"
#include "support/ViewItems.h"
#include "support/ViewKeyRules.h"
#include "support/ViewStateRules.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string_view>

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
    // Opened as a user does: the keyboard on `opener`, Space.
    void openByKeyboard(const char *opener, const char *sheet)
    {
        QQuickItem *button = find(opener);
        ASSERT_TRUE(button) << opener;
        button->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&view, Qt::Key_Space);
        waitForSheet(sheet);
    }
};

struct PressedState {
    const char *name;
    std::function<void(PressedWindow &)> setUp;
};

void PrintTo(const PressedState &state, std::ostream *out)
{
    *out << state.name;
}

const PressedState pressedStates[] = {
    {"home", [](PressedWindow &w) { w.appState.updatePermissions(true, false); }},
    {"help", [](PressedWindow &w) { w.mainWindow.select(int(SidebarTab::help)); }},
    // Both permissions granted, the page's one control is Contact Support.
    {"helpWithOneControl",
     [](PressedWindow &w) {
         w.appState.updatePermissions(true, true);
         w.mainWindow.select(int(SidebarTab::help));
     }},
    {"settings",
     [](PressedWindow &w) {
         w.updatesAvailable = true;
         w.signInAlice("zh-Hans");
         w.mainWindow.select(int(SidebarTab::settings));
     }},
    {"hotkeyEditor",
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
    {"languageManagerWithAllLanguages",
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
    {"nativeLanguageWithAllLanguages",
     [](PressedWindow &w) {
         w.signInAlice("zh-Hans");
         w.mainWindow.select(int(SidebarTab::writing));
         settle();
         w.writing()->openNativeLanguagePicker();
         w.writing()->toggleAllProfileLanguages();
         w.writing()->setProfileLanguageSearchText("pan");
         w.waitForSheet("nativeLanguageSheet");
     }},
    {"accountSignedOut",
     [](PressedWindow &w) {
         w.click("accountButton");
         w.waitForSheet("accountPopover");
     }},
    {"accountSignedIn",
     [](PressedWindow &w) {
         w.signInAlice();
         w.click("accountButton");
         w.waitForSheet("accountPopover");
     }},
    {"signOutConfirmation",
     [](PressedWindow &w) {
         w.signInAlice();
         w.click("accountButton");
         w.waitForSheet("accountPopover");
         w.click("signOutButton");
         w.waitForSheet("signOutConfirmation");
     }},
};

class FocusAfterPress : public ::testing::TestWithParam<PressedState> {};

// Each state is a test of its own, so that none runs for long under a sanitizer. The
// controls the first state shows (the sidebar and the account button among them) are
// pressed in its test alone; the other states press only what they add.
TEST_P(FocusAfterPress, EveryControlLeavesTheKeyboardOnARingedControl)
{
    const PressedState &state = GetParam();
    QStringList pressed;
    if (std::string_view(state.name) != pressedStates[0].name) {
        PressedWindow first;
        pressedStates[0].setUp(first);
        first.settleLayout();
        pressed = ViewStateRules::controlPlaces(first.view);
    }
    std::unique_ptr<PressedWindow> window;
    const QStringList faults = ViewStateRules::pressFaults([&] {
        window.reset();
        window = std::make_unique<PressedWindow>();
        state.setUp(*window);
        window->settleLayout();
        return &window->view;
    }, &pressed);
    window.reset();
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

// In each state the control with the keyboard keeps the keys its role uses: a field its
// caret keys, a group of choices its arrows; the page moves only to show it.
TEST_P(FocusAfterPress, TheFocusedControlKeepsItsKeys)
{
    std::unique_ptr<PressedWindow> window;
    const QStringList faults = ViewStateRules::keyFaults([&] {
        window.reset();
        window = std::make_unique<PressedWindow>();
        GetParam().setUp(*window);
        window->settleLayout();
        return &window->view;
    });
    window.reset();
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(MainWindowStates, FocusAfterPress, ::testing::ValuesIn(pressedStates),
                         [](const ::testing::TestParamInfo<PressedState> &info) {
                             return std::string(info.param.name);
                         });

// A pick in the native-language sheet, opened by the keyboard, closes it: the keyboard goes
// back to the page, through nothing of the sheet that closed and no unnamed panel.
TEST(FocusAfterPress, APickInAPickerStopsOnlyOnThePage)
{
    for (const char *picked : {"native-", "row-"}) {
        SCOPED_TRACE(picked);
        PressedWindow window;
        window.signInAlice("zh-Hans");
        window.mainWindow.select(int(SidebarTab::writing));
        window.settleLayout();
        window.openByKeyboard("changeNativeLanguage", "nativeLanguageSheet");
        window.writing()->toggleAllProfileLanguages();
        window.settleLayout();
        QList<QQuickItem *> controls;
        ViewStateRules::collect(window.view.contentItem(), controls, [&](QQuickItem *item) {
            // A language other than the one chosen (Space on the chosen one changes nothing).
            return item->objectName().startsWith(picked) && item->isEnabled()
                && (item->property("focusPolicy").toInt() & Qt::ClickFocus) && !item->property("accessibleChecked").toBool();
        });
        ASSERT_FALSE(controls.isEmpty());
        controls.first()->forceActiveFocus(Qt::TabFocusReason);
        settle();
        ViewStateRules::FocusStops stops(window.view);
        QTest::keyClick(&window.view, Qt::Key_Space);
        auto *sheet = window.view.rootObject()->findChild<QObject *>("nativeLanguageSheet");
        ASSERT_TRUE(waitUntil([&] { return !sheet->property("visible").toBool(); }));
        settle();
        const QStringList faults = stops.faultsOutside({window.page()}, picked);
        EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString() << "\n" << stops.names().join(", ").toStdString();
        EXPECT_EQ(window.view.activeFocusItem(), window.find("changeNativeLanguage")) << "the keyboard comes back to the opener";
    }
}

// A change the focused control makes keeps the keyboard on it, or on the control that takes
// its place, passing nothing else on the way: rows and chips made again under the keyboard
// do not walk it through the sheet or the list's first row.
TEST(FocusAfterPress, AChangeMadeByTheFocusedControlStopsOnlyOnIt)
{
    const struct {
        const char *what;
        // The control of the language manager the key is pressed on: the second where there
        // are two (the first when it goes) of those whose names start so, Auto left out.
        const char *pressed;
        // Whether it goes with the press: the keyboard is then on the one that stood after it.
        bool goesAway;
    } cases[] = {
        {"Space on a row of More languages", "row-", false},
        {"Space on a suggestion", "suggestion-", false},
        {"Space on a chip of the cycle, which goes", "cycle-", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PressedWindow window;
        window.signInAlice("zh-Hans");
        window.storeCycle({"auto", "en", "ja"});
        window.mainWindow.select(int(SidebarTab::writing));
        window.settleLayout();
        window.openByKeyboard("manageLanguages", "languageManagerSheet");
        window.writing()->toggleAllOutputLanguages();
        window.settleLayout();
        QList<QQuickItem *> controls;
        ViewStateRules::collect(window.view.contentItem(), controls, [&](QQuickItem *item) {
            return item->objectName().startsWith(c.pressed) && item->isEnabled() && item->activeFocusOnTab()
                && !item->objectName().endsWith("-auto");
        });
        ASSERT_GE(controls.size(), c.goesAway ? 2 : 1);
        QQuickItem *control = controls.at(c.goesAway ? 0 : std::min<qsizetype>(1, controls.size() - 1));
        const QString after = c.goesAway ? controls.at(1)->objectName() : control->objectName();
        control->forceActiveFocus(Qt::TabFocusReason);
        window.settleLayout();
        ViewStateRules::FocusStops stops(window.view);
        QTest::keyClick(&window.view, Qt::Key_Space);
        window.settleLayout();
        QQuickItem *focused = window.view.activeFocusItem();
        EXPECT_TRUE(focused && focused->objectName() == after)
            << (focused ? focused->objectName().toStdString() : "nothing") << ", not " << after.toStdString();
        QList<QQuickItem *> landing;
        ViewStateRules::collect(window.view.contentItem(), landing, [&](QQuickItem *item) { return item->objectName() == after; });
        const QStringList faults = stops.faultsOutside(landing, c.what);
        EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString() << "\n" << stops.names().join(", ").toStdString();
        EXPECT_TRUE(ViewStateRules::keyboardItemShowsItsRing(window.view));
    }
}

} // namespace

// "More languages" shows more of the list: a reader hears it as expandable, collapsed, and
// expanded once Space has shown the list (the change is sent to the bus as the state flips).
TEST(FocusAfterPress, MoreLanguagesReadsAsExpandable)
{
    PressedWindow window;
    window.signInAlice("zh-Hans");
    window.mainWindow.select(int(SidebarTab::writing));
    window.settleLayout();
    window.openByKeyboard("changeNativeLanguage", "nativeLanguageSheet");
    QQuickItem *more = window.find("moreLess");
    ASSERT_TRUE(more);
    QAccessible::setActive(true);
    QAccessibleInterface *object = QAccessible::queryAccessibleInterface(more);
    ASSERT_TRUE(object);
    EXPECT_TRUE(object->state().expandable);
    EXPECT_FALSE(object->state().expanded);

    more->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(&window.view, Qt::Key_Space);
    settle();
    EXPECT_TRUE(object->state().expanded);
    QTest::keyClick(&window.view, Qt::Key_Space);
    settle();
    EXPECT_FALSE(object->state().expanded);
}

// A pick that reaches the cycle's limit turns the other rows off: a reader is told why.
TEST(FocusAfterPress, ReachingTheLanguageLimitIsTold)
{
    PressedWindow window;
    window.signInAlice();
    window.storeCycle({"auto", "en", "ja"});
    window.mainWindow.select(int(SidebarTab::writing));
    window.settleLayout();
    window.openByKeyboard("manageLanguages", "languageManagerSheet");
    ViewStateRules::AccessibilityEvents heard(window.view);
    for (const char *id : {"ko", "fr"})
        window.writing()->toggleOutputLanguage(id);
    window.settleLayout();
    ASSERT_TRUE(window.writing()->atLimit());
    const QString alert = QString("show 0x%1 '%2'")
                              .arg(int(QAccessible::Notification), 0, 16)
                              .arg(window.writing()->statusLine());
    EXPECT_TRUE(heard.events().contains(alert)) << heard.events().join('\n').toStdString();
}
