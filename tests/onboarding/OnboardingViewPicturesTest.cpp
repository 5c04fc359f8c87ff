// The onboarding window's view over the real flow: pictures of the welcome, sign-in,
// permissions, hotkey and closing steps in their states into build/pictures/onboarding-*.png,
// and the view's own wiring (its buttons reach the flow, the closing button finishes once).
// Fails on any QML warning.
#include "core/HotkeyBinding.h"
#include "onboarding/OnboardingHotkeyCheck.h"
#include "ui/kit/Kit.h"

#include "onboarding/OnboardingFixture.h"
#include "onboarding/OnboardingQmlPlugins.h"
#include "support/DarkPictures.h"
#include "support/DrawnContrast.h"
#include "support/RealClick.h"
#include "support/QmlWarnings.h"
#include "support/ViewContentRules.h"
#include "support/ViewItems.h"
#include "support/ViewKeyRules.h"
#include "support/ViewStateRules.h"

#include <QDir>
#include <QGuiApplication>
#include <QPalette>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

class OnboardingViewPicturesTest : public OnboardingFixture {
public:
    OnboardingViewPicturesTest()
    {
        QDir().mkpath(folder);
        Kit::of(engine);
    }
    ~OnboardingViewPicturesTest() override
    {
        // The steps the stack view let go are deleted later: before the engine goes.
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
        QStringList unexpected = warnings.messages();
        for (const QString &line : expectedLog)
            unexpected.removeAll(line);
        EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join('\n').toStdString();
    }

    // The onboarding view over a new flow, shown at the window's size.
    void show()
    {
        view = showOnboardingView(engine);
        ASSERT_TRUE(view);
    }

    static QQuickItem *findIn(QQuickItem *item, const QString &name)
    {
        if (item->objectName() == name && item->isVisible())
            return item;
        for (QQuickItem *child : item->childItems()) {
            if (QQuickItem *found = findIn(child, name))
                return found;
        }
        return nullptr;
    }
    QQuickItem *find(const char *name) const { return findIn(view->contentItem(), QString::fromUtf8(name)); }

    // Once the bar offers its buttons for the step shown: a real click on the named button.
    void click(const char *name)
    {
        EXPECT_TRUE(waitUntil([&] { return view->rootObject()->property("offeredStep").toInt() == flow->currentStep(); }));
        QQuickItem *button = find(name);
        ASSERT_TRUE(button) << name;
        clickAtCentre(view.get(), button);
        settle();
    }

    // Once the step change, the progress bar and the closing screen's entrance have played out.
    bool lookSettled() const
    {
        const QQuickItem *steps = find("stepArea");
        const QQuickItem *progress = find("stageProgress");
        const QQuickItem *closingButton = find("openVelmoButton");
        const double wanted = progress->parentItem()->width() * (flow->stageIndex() + 1) / 3;
        return !steps->property("busy").toBool() && qAbs(progress->width() - wanted) < 0.5
            && (!closingButton || closingButton->opacity() == 1.0);
    }

    void save(const QString &name)
    {
        EXPECT_TRUE(waitUntil([&] { return lookSettled(); })) << name.toStdString();
        const QImage picture = view->grabWindow();
        ASSERT_FALSE(picture.isNull()) << name.toStdString();
        EXPECT_TRUE(picture.save(folder + "/" + name + ".png")) << name.toStdString();
        expectReadableAsDrawn(*view, name);
        const QImage dark = grabDark(*view, [&] { expectReadableAsDrawn(*view, name + "-dark"); });
        ASSERT_FALSE(dark.isNull()) << name.toStdString();
        EXPECT_TRUE(dark.save(folder + "/" + name + "-dark.png")) << name.toStdString();
        ViewStateRules::check(*view, name);
        ViewStateRules::checkContentFits(*view, name, ViewStateRules::onSmallScreens(QSize(740, 700)), [&](QSize size) {
            if (size.height() == 540)
                EXPECT_TRUE(saveLightAndDark(*view, folder + "/" + name + "-960x540")) << name.toStdString();
        });
    }

    void pressHotkey(bool holdIt = false)
    {
        keyboard->press(hotkeyBinding(HotkeyMode::fn).key);
        settle();
        if (!holdIt) {
            keyboard->release(hotkeyBinding(HotkeyMode::fn).key);
            settle();
        }
    }

    const QString folder = QStringLiteral(VELMO_PICTURES_DIR);
    // Error lines the test provokes on purpose (they reach the same handler as QML's).
    QStringList expectedLog;
    QmlWarnings warnings;
    QQmlEngine engine;
    std::unique_ptr<QQuickView> view;
};

TEST_F(OnboardingViewPicturesTest, WelcomeSignInAndPermissions)
{
    show();
    ASSERT_EQ(flow->step(), OnboardingStep::welcome);
    save("onboarding-welcome");

    click("nextButton");
    ASSERT_EQ(flow->step(), OnboardingStep::signIn);
    EXPECT_FALSE(find("nextButton")); // the bar is hidden; sign-in moves on by itself
    save("onboarding-signin");

    restoreAlicesSession();
    ASSERT_TRUE(waitUntil([&] { return flow->step() == OnboardingStep::permissions; }));
    save("onboarding-permissions");

    grant(true, true);
    clock.advanceSeconds(1);
    ASSERT_EQ(flow->step(), OnboardingStep::hotkey);
    click("backButton");
    ASSERT_EQ(flow->step(), OnboardingStep::permissions);
    save("onboarding-permissions-ready");

    // Back from here passes the sign-in step, which would hand a signed-in user straight
    // back, and so does Next from the welcome screen (to the hotkey, as both permissions are
    // granted): the keyboard goes straight to the hotkey step, with no stop on the step passed.
    click("backButton");
    ASSERT_EQ(flow->step(), OnboardingStep::welcome);
    ASSERT_TRUE(waitUntil([&] { return view->rootObject()->property("offeredStep").toInt() == flow->currentStep(); }));
    find("nextButton")->forceActiveFocus(Qt::TabFocusReason);
    settle();
    ViewStateRules::FocusStops stops(*view);
    QTest::keyClick(view.get(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return flow->step() == OnboardingStep::hotkey && lookSettled(); }));
    EXPECT_TRUE(waitUntil([&] { return view->rootObject()->property("offeredStep").toInt() == flow->currentStep(); }));
    settle();
    EXPECT_TRUE(find("testKeys"));
    auto *step = qvariant_cast<QQuickItem *>(find("stepArea")->property("currentItem"));
    const QStringList faults = stops.faultsOutside({step, view->activeFocusItem()}, "Next over the sign-in step");
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString() << "\n" << stops.names().join(", ").toStdString();
}

// Signed in during onboarding on a desktop without any keyring: the flow goes on, and the
// window says above the steps that the sign-in can't be remembered and what to install,
// until OK.
TEST_F(OnboardingViewPicturesTest, ASignInThatCannotBeSavedIsSaidAboveTheSteps)
{
    show();
    click("nextButton");
    ASSERT_EQ(flow->step(), OnboardingStep::signIn);
    EXPECT_FALSE(find("sessionNotSaved"));
    const SessionStoreUnavailable noKeyring(
        "Secret store: not provided by any .service files (no Secret Service on the session bus)");
    sessions.setChangeFailure(std::make_exception_ptr(noKeyring));
    expectedLog = {"\"session\" was not saved in the secret store: " + noKeyring.errorDescription()};
    restoreAlicesSession();
    ASSERT_TRUE(waitUntil([&] { return flow->step() == OnboardingStep::permissions; }));
    QQuickItem *notice = find("sessionNotSaved");
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->property("message").toString().contains("install gnome-keyring"));
    save("onboarding-session-not-saved");

    QQuickItem *ok = findIn(notice, "actionButton");
    ASSERT_TRUE(ok);
    clickAtCentre(view.get(), ok);
    settle();
    EXPECT_FALSE(find("sessionNotSaved"));
    EXPECT_EQ(flow->step(), OnboardingStep::permissions);
}

// A desktop with no microphone connected, where assistive technologies can be neither
// turned on nor set in a settings program: the rows say so and keep a way forward.
TEST_F(OnboardingViewPicturesTest, PermissionsWithoutAMicrophoneOrAWayToTurnOnAccessibility)
{
    restoreAlicesSession();
    grant(false, false);
    microphone.prompts = false;
    accessibilityPane.settingsExist = false;
    show();
    ASSERT_EQ(flow->step(), OnboardingStep::permissions);
    QQuickItem *microphoneRow = find("microphoneRow");
    ASSERT_TRUE(microphoneRow);
    EXPECT_EQ(findIn(microphoneRow, "permissionSubtitle")->property("text"),
              qtTrId("onboarding.permissions.microphone.connect"));
    EXPECT_EQ(findIn(microphoneRow, "requestButton")->property("text"), "Recheck");
    EXPECT_FALSE(find("accessibilityHelp"));

    // The user clicks Turn On.
    QQuickItem *turnOn = findIn(find("accessibilityRow"), "requestButton");
    ASSERT_TRUE(turnOn);
    EXPECT_EQ(turnOn->property("text"), "Turn On");
    QTest::mouseClick(view.get(), Qt::LeftButton, {},
                      turnOn->mapToScene(QPointF(turnOn->width() / 2, turnOn->height() / 2)).toPoint());
    settle();
    EXPECT_EQ(accessibilityPane.turnOnCalls, 1);
    QQuickItem *help = find("accessibilityHelp");
    ASSERT_TRUE(help) << "the reason and the steps show";
    EXPECT_TRUE(help->property("text").toString().startsWith(*accessibilityPane.turnOnFailure));
    save("onboarding-permissions-manual");

    // A microphone is plugged in: Recheck finds it.
    permissions.microphone = true;
    QQuickItem *recheck = findIn(microphoneRow, "requestButton");
    QTest::mouseClick(view.get(), Qt::LeftButton, {},
                      recheck->mapToScene(QPointF(recheck->width() / 2, recheck->height() / 2)).toPoint());
    settle();
    EXPECT_TRUE(flow->micGranted());
    EXPECT_EQ(microphone.requests, 0);
}

TEST_F(OnboardingViewPicturesTest, TheHotkeyTestWaitingHintedDetectedAndRefused)
{
    restoreAlicesSession();
    grant(true, true);
    show();
    ASSERT_EQ(flow->step(), OnboardingStep::hotkey);
    save("onboarding-hotkey-waiting");
    clock.advanceSeconds(4);
    save("onboarding-hotkey-hint");
    pressHotkey(true);
    save("onboarding-hotkey-held");
    keyboard->release(hotkeyBinding(HotkeyMode::fn).key);
    settle();
    save("onboarding-hotkey-detected");

    keyboard->refuseHotKeys = QStringLiteral("Another program is using Alt + Space.");
    expectedLog = {"Failed to register the Alt + Space hotkey", *keyboard->refuseHotKeys};
    click("preset3");
    EXPECT_EQ(flow->hotkeyCheck()->selectedMode(), HotkeyMode::optionSpace);
    save("onboarding-hotkey-unavailable");
}

// On a short screen the hotkey step scrolls; the check's answer (the hint, the detected
// line, a refusal) comes into view as it appears, clear of the navigation bar, wherever the
// step was scrolled to.
TEST_F(OnboardingViewPicturesTest, OnAShortScreenTheHotkeyChecksAnswerComesIntoView)
{
    restoreAlicesSession();
    grant(true, true);
    show();
    view->resize(740, 540);
    ASSERT_EQ(flow->step(), OnboardingStep::hotkey);
    ASSERT_TRUE(waitUntil([&] { return lookSettled(); }));
    QQuickItem *stepArea = find("stepArea");
    auto *step = qvariant_cast<QQuickItem *>(stepArea->property("currentItem"));
    ASSERT_TRUE(step);
    auto *flickable = qvariant_cast<QQuickItem *>(step->property("contentItem"));
    ASSERT_TRUE(flickable);
    const QRectF shownArea = stepArea->mapRectToScene(QRectF(0, 0, stepArea->width(), stepArea->height()));
    auto inView = [&](const char *name) {
        QQuickItem *item = find(name);
        if (!item)
            return false;
        const QRectF shown = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return shownArea.contains(shown);
    };
    auto scrollToTop = [&] {
        flickable->setProperty("contentY", 0);
        settle();
    };

    scrollToTop();
    ASSERT_FALSE(inView("prompt")) << "the test is below the step's edge at this height";
    clock.advanceSeconds(4);
    settle();
    EXPECT_TRUE(inView("hint"));
    save("onboarding-hotkey-short-hint");

    scrollToTop();
    pressHotkey();
    EXPECT_TRUE(inView("detectedLine"));
    save("onboarding-hotkey-short-detected");

    scrollToTop();
    keyboard->refuseHotKeys = QStringLiteral("Another program is using Alt + Space.");
    expectedLog = {"Failed to register the Alt + Space hotkey", *keyboard->refuseHotKeys};
    QQuickItem *preset = find("preset3");
    ASSERT_TRUE(preset);
    preset->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(view.get(), Qt::Key_Space);
    settle();
    EXPECT_TRUE(inView("failure"));
    save("onboarding-hotkey-short-unavailable");
}

TEST_F(OnboardingViewPicturesTest, TheClosingScreenFinishesOnce)
{
    restoreAlicesSession();
    grant(true, true);
    show();
    pressHotkey();
    for (int step = flow->currentStep(); step < onboardingStepIndex(OnboardingStep::closing); ++step)
        flow->advance(step);
    ASSERT_EQ(flow->step(), OnboardingStep::closing);
    EXPECT_FALSE(find("nextButton"));
    save("onboarding-closing");

    QSignalSpy finished(view->rootObject(), SIGNAL(finished()));
    click("openVelmoButton");
    click("openVelmoButton");
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(OnboardingViewPicturesTest, TheKeyboardAloneTakesANewUserToTheEnd)
{
    show();
    // Tab (or Shift+Tab) until the control named `name` has the keyboard focus.
    QStringList reached;
    auto tabTo = [&](const QString &name, Qt::Key key = Qt::Key_Tab) {
        EXPECT_TRUE(waitUntil([&] { return view->rootObject()->property("offeredStep").toInt() == flow->currentStep(); }));
        for (int presses = 0; presses < 20; ++presses) {
            const QQuickItem *focused = view->activeFocusItem();
            if (focused && focused->objectName() == name)
                return true;
            QTest::keyClick(view.get(), key);
            settle();
            reached.append(view->activeFocusItem() ? view->activeFocusItem()->objectName() : QString());
        }
        return false;
    };
    // A step opens with the keyboard on its first control, ringed.
    auto expectRingedFocus = [&](const char *step) {
        EXPECT_TRUE(waitUntil([&] {
            const QQuickItem *focused = view->activeFocusItem();
            const auto *ring = focused ? focused->findChild<QQuickItem *>("focusRing", Qt::FindDirectChildrenOnly) : nullptr;
            return ring && ring->isVisible();
        }, 5000)) << step << ": " << (view->activeFocusItem() ? view->activeFocusItem()->metaObject()->className() : "nothing");
    };

    // Across each transition the keyboard stops only in the view it leads to, on named
    // controls: a reader hears no control of the step just left, nor an unnamed panel.
    ViewStateRules::FocusStops stops(*view);
    QStringList strayStops;
    auto expectStopsInTheNewView = [&](const char *transition) {
        EXPECT_TRUE(waitUntil([&] {
            return view->rootObject()->property("offeredStep").toInt() == flow->currentStep()
                && !find("stepArea")->property("busy").toBool();
        }));
        settle();
        auto *step = qvariant_cast<QQuickItem *>(find("stepArea")->property("currentItem"));
        strayStops += stops.faultsOutside({step, view->activeFocusItem()}, transition);
        stops.clear();
    };

    expectRingedFocus("welcome");
    ASSERT_TRUE(tabTo("nextButton")) << reached.join(", ").toStdString();
    stops.clear();
    QTest::keyClick(view.get(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return flow->step() == OnboardingStep::signIn; }));

    expectRingedFocus("sign-in");
    expectStopsInTheNewView("welcome to sign-in");
    ASSERT_TRUE(tabTo("emailButton")) << reached.join(", ").toStdString();
    QTest::keyClick(view.get(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return view->activeFocusItem() && view->activeFocusItem()->objectName() == "emailField"; }))
        << "the form opens with the field ready for typing";
    for (const char key : QByteArray("alice@example.com"))
        QTest::keyClick(view.get(), key);
    stops.clear();
    QTest::keyClick(view.get(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return find("sendButton")->property("text") == "Resend Sign-In Link"; }));
    expectStopsInTheNewView("the sign-in link sent");
    deliverCallback(QUrl("velmo://auth-callback?code=" + authService.magicLinkCode("alice@example.com")));
    ASSERT_TRUE(waitUntil([&] { return flow->step() == OnboardingStep::permissions; }));
    expectStopsInTheNewView("signed in");

    // The system grants the permissions outside the window.
    grant(true, true);
    clock.advanceSeconds(1);
    ASSERT_EQ(flow->step(), OnboardingStep::hotkey);
    expectRingedFocus("hotkey");
    pressHotkey();
    ASSERT_TRUE(tabTo("nextButton")) << reached.join(", ").toStdString();
    save("onboarding-keyboard-focus"); // light and dark
    stops.clear();
    QTest::keyClick(view.get(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return flow->step() == OnboardingStep::languageSetup; }));

    expectRingedFocus("languages");
    expectStopsInTheNewView("hotkey to languages");
    ASSERT_TRUE(tabTo("nextButton")) << reached.join(", ").toStdString();
    stops.clear();
    QTest::keyClick(view.get(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return flow->step() == OnboardingStep::tutorial; }));
    expectStopsInTheNewView("languages to the first lesson");

    for (int lesson = 0; lesson < 3; ++lesson) {
        const int step = flow->currentStep();
        const int lessonBefore = flow->practice()->lesson();
        ASSERT_TRUE(tabTo("lessonButton")) << "lesson " << lesson << ": " << reached.join(", ").toStdString();
        QTest::keyClick(view.get(), Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return flow->currentStep() != step || flow->practice()->lesson() != lessonBefore; }));
    }
    ASSERT_TRUE(waitUntil([&] { return flow->step() == OnboardingStep::closing; }));

    expectRingedFocus("closing");
    QSignalSpy finished(view->rootObject(), SIGNAL(finished()));
    ASSERT_TRUE(tabTo("openVelmoButton")) << reached.join(", ").toStdString();
    QTest::keyClick(view.get(), Qt::Key_Space);
    EXPECT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_TRUE(strayStops.isEmpty()) << strayStops.join('\n').toStdString();
}

// Retry on a failed language save, pressed from the keyboard, saves as Next does: the
// keyboard waits on Next, busy, then goes to the first lesson, and stops on nothing of the
// language step on the way.
TEST_F(OnboardingViewPicturesTest, RetryWaitsOnNextAndStopsOnNothingOfTheStepItLeaves)
{
    restoreAlicesSession();
    grant(true, true);
    show();
    pressHotkey();
    click("nextButton");
    ASSERT_TRUE(waitUntil([&] { return flow->step() == OnboardingStep::languageSetup; }));
    authService.setOffline(true);
    answerSaves(SaveAnswer::dropped);
    expectedLog = {"Onboarding language save failed (profile failed, output languages failed)"};
    click("nextButton");
    ASSERT_TRUE(waitUntil([&] { return find("saveError") != nullptr && !flow->saving(); }));

    authService.setOffline(false);
    answerSaves(SaveAnswer::saved);
    QList<QQuickItem *> controls;
    ViewStateRules::collect(find("saveError"), controls,
                            [](QQuickItem *item) { return item->activeFocusOnTab() && item->isVisible(); });
    ASSERT_EQ(controls.size(), 1) << "the banner's Retry";
    controls.first()->forceActiveFocus(Qt::TabFocusReason);
    settle();
    ViewStateRules::FocusStops stops(*view);
    QTest::keyClick(view.get(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] {
        return flow->step() == OnboardingStep::tutorial && !find("stepArea")->property("busy").toBool();
    }));
    settle();
    auto *lesson = qvariant_cast<QQuickItem *>(find("stepArea")->property("currentItem"));
    ASSERT_FALSE(stops.names().isEmpty());
    EXPECT_TRUE(stops.names().first().contains("nextButton")) << "busy, Next keeps the keyboard while it saves";
    // Next is hidden on the lessons by now: found among all items.
    auto *next = view->rootObject()->findChild<QQuickItem *>("nextButton");
    const QStringList faults = stops.faultsOutside({lesson, next}, "Retry");
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString() << "\n" << stops.names().join(", ").toStdString();
}

} // namespace
