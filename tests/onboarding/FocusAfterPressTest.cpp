// Every control of the onboarding's states, pressed by the keyboard as a user does, leaves
// the keyboard on a showing control with its ring drawn: on the control itself or a
// sensible neighbour, never on nothing, on a row far away or on a control that went away.
// The states are those the picture tests render; each is built afresh after a press that
// changed it.
#include "core/HotkeyBinding.h"
#include "onboarding/OnboardingFixture.h"
#include "onboarding/OnboardingLanguageSetup.h"
#include "onboarding/OnboardingQmlPlugins.h"
#include "support/QmlWarnings.h"
#include "support/ViewItems.h"
#include "support/ViewKeyRules.h"
#include "support/ViewStateRules.h"
#include "ui/kit/Kit.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <functional>
#include <memory>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

// The language step alone, as the onboarding window shows it, over its own models.
class LanguageStepWindow : public OnboardingStepsFixture {
public:
    LanguageStepWindow()
    {
        Kit::of(engine);
        restoreAlicesSession();
        setup.stepAppeared();
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.setInitialProperties({{"setup", QVariant::fromValue<QObject *>(&setup)}});
        view.setSource(QUrl("qrc:/qt/qml/Velmo/Onboarding/OnboardingLanguageStep.qml"));
        view.resize(740, 560);
        view.show();
        settle();
    }
    // Any warning fails, but the font engine's note that a face lacks a script's shaping
    // tables (the Hindi row falls back to a Devanagari face).
    ~LanguageStepWindow() override
    {
        QStringList unexpected;
        for (const QString &message : warnings.messages())
            if (!message.trimmed().startsWith("OpenType support missing for"))
                unexpected << message;
        EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join('\n').toStdString();
    }
    void TestBody() override {}

    // Opened as a user does: the keyboard on `opener`, Space.
    void openByKeyboard(const char *opener, const char *name)
    {
        QQuickItem *button = nullptr;
        std::function<void(QQuickItem *)> find = [&](QQuickItem *item) {
            if (item->objectName() == QLatin1String(opener))
                button = item;
            for (QQuickItem *child : item->childItems())
                find(child);
        };
        find(view.contentItem());
        ASSERT_TRUE(button) << opener;
        button->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&view, Qt::Key_Space);
        waitForSheet(name);
    }
    void waitForSheet(const char *name)
    {
        auto *sheet = view.rootObject()->findChild<QObject *>(name);
        ASSERT_TRUE(sheet) << name;
        ASSERT_TRUE(waitUntil([&] { return sheet->property("opened").toBool(); })) << name;
    }

    QmlWarnings warnings;
    OnboardingLanguageSetup setup{*auth, languages, store, LocaleInfo::fromIdentifier("fr_FR")};
    QQmlEngine engine;
    QQuickView view{&engine, nullptr};
};

// The whole onboarding window at one of its steps.
class OnboardingWindow : public OnboardingFixture {
public:
    OnboardingWindow() { Kit::of(engine); }
    ~OnboardingWindow() override
    {
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
    }
    void TestBody() override {}

    // Signed in with everything granted and the key heard, at `step`.
    void showAt(OnboardingStep step)
    {
        restoreAlicesSession();
        grant(true, true);
        view = showOnboardingView(engine);
        keyboard->press(hotkeyBinding(HotkeyMode::fn).key);
        settle();
        keyboard->release(hotkeyBinding(HotkeyMode::fn).key);
        settle();
        for (int current = flow->currentStep(); current < onboardingStepIndex(step); ++current)
            flow->advance(current);
        settle();
    }

    // Pressed as a user does: the keyboard on the control named `name`, Space.
    void pressByKeyboard(const char *name)
    {
        QQuickItem *control = nullptr;
        std::function<void(QQuickItem *)> find = [&](QQuickItem *item) {
            if (item->objectName() == QLatin1String(name) && item->isVisible())
                control = item;
            for (QQuickItem *child : item->childItems())
                find(child);
        };
        find(view->contentItem());
        ASSERT_TRUE(control) << name;
        control->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(view.get(), Qt::Key_Space);
        settle();
    }

    QQmlEngine engine;
    std::unique_ptr<QQuickView> view;
};

QQuickWindow *viewOf(LanguageStepWindow &window) { return &window.view; }
// Once the step has come in: the one it replaced is gone from sight.
QQuickWindow *viewOf(OnboardingWindow &window)
{
    auto *steps = window.view ? window.view->rootObject()->findChild<QQuickItem *>("stepArea") : nullptr;
    EXPECT_TRUE(steps && waitUntil([&] { return !steps->property("busy").toBool(); }));
    return window.view.get();
}

// The faults a rule finds over a state it may build afresh, each named by the state.
template<class Window>
QStringList faultsOf(const char *state, const std::function<void(Window &)> &setUp,
                     const std::function<QStringList(const std::function<QQuickWindow *()> &)> &rule)
{
    std::unique_ptr<Window> window;
    QStringList faults;
    for (const QString &fault : rule([&]() -> QQuickWindow * {
             window.reset();
             window = std::make_unique<Window>();
             setUp(*window);
             settle();
             return viewOf(*window);
         }))
        faults << QString::fromUtf8(state) + ": " + fault;
    window.reset();
    return faults;
}

template<class Window>
QStringList pressFaultsOf(const char *state, const std::function<void(Window &)> &setUp, QStringList &pressed)
{
    return faultsOf<Window>(state, setUp, [&](const std::function<QQuickWindow *()> &build) {
        return ViewStateRules::pressFaults(build, &pressed);
    });
}

template<class Window>
QStringList keyFaultsOf(const char *state, const std::function<void(Window &)> &setUp)
{
    return faultsOf<Window>(state, setUp, ViewStateRules::keyFaults);
}

struct LanguageStepState {
    const char *name;
    std::function<void(LanguageStepWindow &)> setUp;
};

void PrintTo(const LanguageStepState &state, std::ostream *out)
{
    *out << state.name;
}

const LanguageStepState languageStepStates[] = {
    {"languageStep", [](LanguageStepWindow &) {}},
    {"spokenPickerSearched",
     [](LanguageStepWindow &w) {
         w.openByKeyboard("spokenAdd", "spokenPicker");
         w.setup.setSpokenSearchText("an");
     }},
    {"outputPickerSearched",
     [](LanguageStepWindow &w) {
         w.openByKeyboard("outputAdd", "outputPicker");
         w.setup.setOutputSearchText("an");
     }},
};

// A test for each state, so that none runs for long under a sanitizer; a picker is a
// modal sheet, so the states share no control.
class LanguageStepFocusAfterPress : public ::testing::TestWithParam<LanguageStepState> {};

TEST_P(LanguageStepFocusAfterPress, EveryControlLeavesTheKeyboardOnARingedControl)
{
    QStringList pressed;
    const QStringList faults = pressFaultsOf<LanguageStepWindow>(GetParam().name, GetParam().setUp, pressed);
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

// The spoken languages' chips, a group of choices, and the pickers' search fields keep
// their keys.
TEST_P(LanguageStepFocusAfterPress, TheFocusedControlKeepsItsKeys)
{
    const QStringList faults = keyFaultsOf<LanguageStepWindow>(GetParam().name, GetParam().setUp);
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(LanguageStepStates, LanguageStepFocusAfterPress, ::testing::ValuesIn(languageStepStates),
                         [](const ::testing::TestParamInfo<LanguageStepState> &info) {
                             return std::string(info.param.name);
                         });

// Down and Up walk a picker's rows with the ring, from the row the keyboard is on, and
// stop at the ends.
TEST(FocusAfterPress, TheArrowKeysWalkAPickersRowsWithTheRing)
{
    LanguageStepWindow window;
    window.openByKeyboard("outputAdd", "outputPicker");
    QQuickView &view = window.view;
    QStringList reached;
    const auto press = [&](Qt::Key key) {
        QTest::keyClick(&view, key);
        settle();
        EXPECT_TRUE(ViewStateRules::keyboardItemShowsItsRing(view)) << reached.join(", ").toStdString();
        reached << (view.activeFocusItem() ? view.activeFocusItem()->objectName() : QString());
        return reached.last();
    };
    // From the search field to the third row.
    for (int tabs = 0; tabs < 3; ++tabs)
        press(Qt::Key_Tab);
    const QString third = reached.last();
    ASSERT_TRUE(third.startsWith("outputRow_")) << reached.join(", ").toStdString();
    const QString fourth = press(Qt::Key_Down);
    EXPECT_TRUE(fourth.startsWith("outputRow_") && fourth != third) << reached.join(", ").toStdString();
    EXPECT_EQ(press(Qt::Key_Up), third);
    for (int up = 0; up < 5; ++up)
        press(Qt::Key_Up);
    EXPECT_EQ(reached.last(), reached[0]) << "the first row stays: " << reached.join(", ").toStdString();
}

const std::pair<const char *, std::function<void(OnboardingWindow &)>> onboardingStates[] = {
        {"welcome", [](OnboardingWindow &w) { w.view = w.showOnboardingView(w.engine); }},
        {"permissions",
         [](OnboardingWindow &w) {
             w.restoreAlicesSession();
             w.view = w.showOnboardingView(w.engine);
         }},
        {"sign-in",
         [](OnboardingWindow &w) {
             w.view = w.showOnboardingView(w.engine);
             w.flow->advance(w.flow->currentStep());
         }},
        {"hotkey",
         [](OnboardingWindow &w) {
             w.restoreAlicesSession();
             w.grant(true, true);
             w.view = w.showOnboardingView(w.engine);
         }},
        {"practice", [](OnboardingWindow &w) { w.showAt(OnboardingStep::tutorial); }},
        {"closing", [](OnboardingWindow &w) { w.showAt(OnboardingStep::closing); }},
};

// A pick in the spoken picker closes it: the keyboard goes back to the step, through
// nothing of the sheet that closed and no unnamed panel.
TEST(FocusAfterPress, APickInAPickerStopsOnlyOnTheStep)
{
    LanguageStepWindow window;
    window.openByKeyboard("spokenAdd", "spokenPicker");
    QQuickView &view = window.view;
    QTest::keyClick(&view, Qt::Key_Tab);
    settle();
    ASSERT_TRUE(view.activeFocusItem() && view.activeFocusItem()->objectName().startsWith("spokenRow_"));
    ViewStateRules::FocusStops stops(view);
    QTest::keyClick(&view, Qt::Key_Space);
    auto *sheet = view.rootObject()->findChild<QObject *>("spokenPicker");
    ASSERT_TRUE(waitUntil([&] { return !sheet->property("visible").toBool(); }));
    settle();
    EXPECT_FALSE(window.setup.spokenPickerOpen());
    const QStringList faults = stops.faultsOutside({view.rootObject()}, "a pick in the spoken picker");
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString() << "\n" << stops.names().join(", ").toStdString();
    EXPECT_FALSE(stops.names().isEmpty()) << "the keyboard comes back to the step";
}

// A change the focused control makes keeps the keyboard on it, or on the control that takes
// its place, passing nothing else on the way: the rows and chips the change makes again
// under the keyboard do not walk it through the panel around them or the list's first row.
TEST(FocusAfterPress, AChangeMadeByTheFocusedControlStopsOnlyOnIt)
{
    const auto findIn = [](QQuickWindow &view, const QString &name) {
        QList<QQuickItem *> found;
        ViewStateRules::collect(view.contentItem(), found, [&](QQuickItem *item) { return item->objectName() == name; });
        return found.isEmpty() ? nullptr : found.first();
    };
    const struct {
        const char *what;
        // Readies the state and returns the name of the control the key is pressed on.
        std::function<QString(LanguageStepWindow &)> setUp;
        Qt::Key key;
        // Where the keyboard is once the change is done: `setUp`'s control when empty.
        std::function<QString(LanguageStepWindow &)> landsOn;
    } cases[] = {
        {"Space on a row of the output picker",
         [](LanguageStepWindow &w) {
             w.openByKeyboard("outputAdd", "outputPicker");
             // A row below the first, as a user reaches it: the search field, then Tab.
             for (int tabs = 0; tabs < 3; ++tabs) {
                 QTest::keyClick(&w.view, Qt::Key_Tab);
                 settle();
             }
             return w.view.activeFocusItem() ? w.view.activeFocusItem()->objectName() : QString();
         },
         Qt::Key_Space, nullptr},
        {"Left from a picked spoken language, which keeps its chip",
         [](LanguageStepWindow &w) {
             // A language of the picker that no chip offers yet: picked, it gets the last chip.
             QStringList chips;
             for (const QVariant &chip : w.setup.spokenChips())
                 chips << chip.toMap().value("id").toString();
             for (const QVariant &row : w.setup.spokenPickerRows()) {
                 const QString id = row.toMap().value("id").toString();
                 if (!chips.contains(id)) {
                     w.setup.pickSpokenLanguage(id);
                     break;
                 }
             }
             settle();
             return "spokenChip_" + w.setup.selectedSpokenLanguageID();
         },
         Qt::Key_Left,
         // The chip before it, now chosen; the picked one stays for Right to come back to.
         [](LanguageStepWindow &w) {
             const QVariantList chips = w.setup.spokenChips();
             EXPECT_TRUE(w.setup.selectedSpokenLanguageID() == chips.at(chips.size() - 2).toMap().value("id").toString());
             return "spokenChip_" + chips.at(chips.size() - 2).toMap().value("id").toString();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        LanguageStepWindow window;
        const QString name = c.setUp(window);
        QQuickItem *control = findIn(window.view, name);
        ASSERT_TRUE(control) << name.toStdString();
        control->forceActiveFocus(Qt::TabFocusReason);
        settle();
        const bool wasSelected = control->property("selected").toBool();
        ViewStateRules::FocusStops stops(window.view);
        QTest::keyClick(&window.view, c.key);
        settle();
        const QString landsOn = c.landsOn ? c.landsOn(window) : name;
        QQuickItem *focused = window.view.activeFocusItem();
        ASSERT_TRUE(focused && focused->objectName() == landsOn)
            << (focused ? focused->objectName().toStdString() : "nothing") << ", not " << landsOn.toStdString();
        // The control under the keyboard shows the change: toggled, or the new choice.
        EXPECT_EQ(focused->property("selected").toBool(), c.landsOn ? true : !wasSelected);
        const QStringList faults = stops.faultsOutside({findIn(window.view, landsOn)}, c.what);
        EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString() << "\n" << stops.names().join(", ").toStdString();
        EXPECT_TRUE(ViewStateRules::keyboardItemShowsItsRing(window.view));
    }
}

TEST(FocusAfterPress, EveryControlOfTheOnboardingStepsLeavesTheKeyboardOnARingedControl)
{
    QStringList faults;
    QStringList pressed;
    for (const auto &[name, setUp] : onboardingStates)
        faults += pressFaultsOf<OnboardingWindow>(name, setUp, pressed);
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

// The hotkey step's list of keys, a group of choices, the e-mail field and the practice
// editor keep their keys.
TEST(FocusAfterPress, TheFocusedControlOfEachOnboardingStepKeepsItsKeys)
{
    QStringList faults;
    for (const auto &[name, setUp] : onboardingStates)
        faults += keyFaultsOf<OnboardingWindow>(name, setUp);
    faults += keyFaultsOf<OnboardingWindow>("sign-in by e-mail", [](OnboardingWindow &w) {
        w.view = w.showOnboardingView(w.engine);
        w.flow->advance(w.flow->currentStep());
        settle();
        viewOf(w); // once the step has come in
        w.pressByKeyboard("emailButton");
    });
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

} // namespace
