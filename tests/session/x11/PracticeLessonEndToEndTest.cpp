// The onboarding's first practice lesson on the real desktop: the practice editor shown
// in this process takes the focus it asks for, the user holds the hotkey and speaks into
// the pipe microphone, and the real writing path pastes the polished text into the editor.
#include "WritingDesktop.h"
#include "support/EventLoop.h"

#include "onboarding/OnboardingPractice.h"
#include "support/ManualClock.h"
#include "ui/kit/Kit.h"

#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QTest>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Velmo_OnboardingPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_Ui_KitPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_UiPlugin)

using namespace Velmo;
using namespace Velmo::Testing;

TEST(PracticeLessonEndToEnd, TheDictatedTextLandsInThePracticeEditor)
{
    VELMO_REQUIRE_NONE_MISSING(missingWritingDesktop());
    const QByteArray speech = synthesizedSpeech(QStringLiteral("this is my first dictation"));
    ASSERT_GT(speech.size(), 16000) << "espeak-ng and sox produced no speech";

    WritingDesktop desktop(WritingDesktop::Protocol::doubao);
    desktop.classic.transcript = QStringLiteral("this is my first dictation");
    desktop.answerPolish(QStringLiteral("This is my first dictation."));

    // No GL driver: the test is about where the text goes, and a driver unloaded at exit
    // leaves allocations LeakSanitizer cannot name.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    ManualClock lessonClock;
    OnboardingPractice practice(desktop.appState, desktop.languages, lessonClock);
    QQmlEngine engine;
    Kit::of(engine);
    QQuickView view(&engine, nullptr);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setInitialProperties({{"practice", QVariant::fromValue<QObject *>(&practice)}});
    view.setSource(QUrl("qrc:/qt/qml/Velmo/Onboarding/OnboardingPracticeStep.qml"));
    ASSERT_TRUE(view.rootObject());
    view.resize(740, 560);
    view.show();
    view.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view, kHangGuardMs));

    practice.stepAppeared();
    auto *editor = view.rootObject()->findChild<QQuickItem *>("practiceEditor");
    ASSERT_TRUE(editor);
    lessonClock.advance(OnboardingPractice::stepFocusDelay);
    ASSERT_TRUE(waitUntil([&] { return editor->hasActiveFocus(); }));

    ASSERT_TRUE(desktop.dictate(speech));
    ASSERT_TRUE(desktop.waitForOutcome());
    EXPECT_TRUE(waitUntil([&] { return practice.text() == "This is my first dictation."; }))
        << practice.text().toStdString() << " / " << desktop.appState.errorMessage().value_or(QString()).toStdString();
    EXPECT_EQ(editor->property("text").toString(), practice.text());
    // Its read of the clipboard is in this process, not through the X server: still a read.
    EXPECT_EQ(desktop.appState.errorMessage(), std::nullopt);
    EXPECT_FALSE(practice.showsPlaceholder());
}
