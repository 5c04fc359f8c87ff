// The onboarding window as a screen reader meets it, over the real accessibility bus: a user
// who only has the accessible actions (and the keyboard to type an address) goes from the welcome screen through the e-mail
// sign-in, the permissions, the hotkey, the languages and the lessons to the closing
// screen, and on every step every control has a name.
#include "core/HotkeyBinding.h"

#include "onboarding/OnboardingFixture.h"
#include "onboarding/OnboardingQmlPlugins.h"
#include "support/AccessibilityProbe.h"
#include "support/QmlWarnings.h"
#include "support/RequiredService.h"
#include "ui/kit/Kit.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

class OnboardingAccessibilityTest : public OnboardingFixture {
public:
    OnboardingAccessibilityTest() { Kit::of(engine); }
    ~OnboardingAccessibilityTest() override
    {
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
        EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join('\n').toStdString();
    }

    void showOnboarding()
    {
        view = showOnboardingView(engine);
        ASSERT_TRUE(view);
    }

    // Once the step shown has settled: its bar offers its buttons, the change has played.
    bool stepShown(OnboardingStep step) const
    {
        return flow->step() == step && view->rootObject()->property("offeredStep").toInt() == flow->currentStep()
            && !findVisible(view->contentItem(), "stepArea")->property("busy").toBool();
    }
    static QQuickItem *findVisible(QQuickItem *item, const QString &name)
    {
        if (item->objectName() == name && item->isVisible())
            return item;
        for (QQuickItem *child : item->childItems()) {
            if (QQuickItem *found = findVisible(child, name))
                return found;
        }
        return nullptr;
    }

    void expectNamed(const QString &where)
    {
        settle();
        QStringList lines = probe.unnamedObjects();
        for (QString &line : lines)
            unnamed.append(where + ": " + line);
    }

    void act(const QString &name, const QString &action = QStringLiteral("Press"))
    {
        const AccessibilityProbe::Result result = probe.act(name, action);
        EXPECT_TRUE(result.ok()) << name.toStdString() << ": " << result.errors.toStdString() << "\n"
                                 << probe.tree().toStdString();
        settle();
    }

    QmlWarnings warnings;
    QQmlEngine engine;
    std::unique_ptr<QQuickView> view;
    AccessibilityProbe probe;
    QStringList unnamed;
};

TEST_F(OnboardingAccessibilityTest, FromWelcomeToTheClosingScreenByAccessibleActionsWithEveryControlNamed)
{
    showOnboarding();
    if (!probe.waitUntilOnBus())
        VELMO_SKIP_OR_FAIL_WITHOUT_SERVICE("the accessibility bus, with this process on it");

    ASSERT_TRUE(waitUntil([&] { return stepShown(OnboardingStep::welcome); }));
    expectNamed("welcome");
    act("Next");
    ASSERT_TRUE(waitUntil([&] { return stepShown(OnboardingStep::signIn); }));
    expectNamed("sign-in");

    act("Continue with E-mail");
    expectNamed("e-mail form");
    // Qt's bridge offers no editable-text interface: a screen reader's user moves the focus
    // to the field by its name and types on the keyboard.
    act("E-mail address", "SetFocus");
    for (const char key : QByteArray("alice@example.com"))
        QTest::keyClick(view.get(), key);
    act("Send Sign-In Link");
    ASSERT_TRUE(waitUntil([&] {
        const QQuickItem *send = findVisible(view->contentItem(), "sendButton");
        return send && send->property("text").toString() == "Resend Sign-In Link";
    })) << "the link is sent to the address typed";
    deliverCallback(QUrl("velmo://auth-callback?code=" + authService.magicLinkCode("alice@example.com")));
    ASSERT_TRUE(waitUntil([&] { return stepShown(OnboardingStep::permissions); }));
    expectNamed("permissions");

    act("Allow");
    EXPECT_EQ(microphone.requests, 1) << "the microphone's request button asks for it";
    grant(true, true);
    clock.advanceSeconds(1);
    ASSERT_TRUE(waitUntil([&] { return stepShown(OnboardingStep::hotkey); }));
    expectNamed("hotkey");
    keyboard->press(hotkeyBinding(HotkeyMode::fn).key);
    keyboard->release(hotkeyBinding(HotkeyMode::fn).key);
    settle();
    act("Next");
    ASSERT_TRUE(waitUntil([&] { return stepShown(OnboardingStep::languageSetup); }));
    expectNamed("languages");

    act("Next");
    ASSERT_TRUE(waitUntil([&] { return stepShown(OnboardingStep::tutorial); }));
    expectNamed("lesson 1");
    act("Next lesson");
    expectNamed("lesson 2");
    act("Next lesson");
    expectNamed("lesson 3");
    act("Continue");
    ASSERT_TRUE(waitUntil([&] { return stepShown(OnboardingStep::closing); }));
    expectNamed("closing");

    QSignalSpy finished(view->rootObject(), SIGNAL(finished()));
    act("Open Velmo");
    EXPECT_TRUE(waitUntil([&] { return finished.count() == 1; }));

    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join('\n').toStdString();
}

} // namespace
