// Renders the onboarding's language step (its sections, both pickers, the output picker
// at its limit, a failed save) and each practice lesson into
// build/pictures/onboarding-language-*.png and onboarding-practice-*.png for a person to
// look at, failing on any QML warning; and drives the practice editor as the user and the
// pipeline do.
#include "fakes/LongLanguageCatalogue.h"
#include "onboarding/OnboardingLanguageSetup.h"
#include "support/EventLoop.h"
#include "onboarding/OnboardingPractice.h"
#include "ui/kit/Kit.h"

#include "onboarding/OnboardingStepsFixture.h"
#include "onboarding/OnboardingQmlPlugins.h"
#include "support/DarkPictures.h"
#include "support/DrawnContrast.h"
#include "support/QmlWarnings.h"
#include "support/ViewContentRules.h"
#include "support/ViewStateRules.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

// The onboarding window, and its step area between the stage header and the navigation bar.
constexpr QSize onboardingWindow{740, 700};
constexpr QSize onboardingChrome{0, 140};
constexpr QSize onboardingStepArea = onboardingWindow - onboardingChrome;

class OnboardingStepsPicturesTest : public OnboardingStepsFixture {
public:
    OnboardingStepsPicturesTest()
    {
        QDir().mkpath(folder);
        Kit::of(engine);
    }

    std::unique_ptr<QQuickView> showStep(const QString &file, const char *property, QObject *model)
    {
        auto view = std::make_unique<QQuickView>(&engine, nullptr);
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->setInitialProperties({{property, QVariant::fromValue(model)}});
        view->setSource(QUrl("qrc:/qt/qml/Velmo/Onboarding/" + file));
        view->resize(onboardingStepArea);
        view->show();
        settle();
        return view;
    }

    void save(QQuickView &view, const QString &name)
    {
        settle();
        const QImage picture = view.grabWindow();
        ASSERT_FALSE(picture.isNull()) << name.toStdString();
        EXPECT_TRUE(picture.save(folder + "/" + name + ".png")) << name.toStdString();
        expectReadableAsDrawn(view, name);
        // A step has no background of its own: the onboarding window's colour stands behind it.
        view.setColor(darkDesktopPalette(QGuiApplication::palette()).color(QPalette::Window));
        const QImage dark = grabDark(view, [&] { expectReadableAsDrawn(view, name + "-dark"); });
        view.setColor(QGuiApplication::palette().color(QPalette::Window));
        ASSERT_FALSE(dark.isNull()) << name.toStdString();
        EXPECT_TRUE(dark.save(folder + "/" + name + "-dark.png")) << name.toStdString();
        ViewStateRules::check(view, name);
        ViewStateRules::checkContentFits(view, name, ViewStateRules::onSmallScreens(onboardingWindow, onboardingChrome));
    }

    // Types `text` as key presses into the focused item.
    static void type(QQuickView &view, const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(&view, c.toLatin1());
    }

    // Sheets are no items, so any object by name; it must exist.
    static QObject *find(QQuickView &view, const char *name)
    {
        QObject *found = view.rootObject()->findChild<QObject *>(name);
        if (!found)
            throw std::runtime_error(std::string("no object named ") + name);
        return found;
    }

    // Every warning but the font engine's note that a face lacks a script's shaping tables
    // (Quicksand for the Hindi chip label; the text falls back to a Devanagari face) and
    // the log lines the test expects.
    QStringList unexpectedWarnings(const QStringList &expected = {}) const
    {
        QStringList unexpected;
        for (const QString &message : warnings.messages())
            if (!message.trimmed().startsWith("OpenType support missing for") && !expected.contains(message))
                unexpected.append(message);
        return unexpected;
    }

    // Alice is signed in, and the backend serves a catalogue as long as the real one.
    void serveTheLongCatalogueToAlice()
    {
        backend.route("GET", outputLanguagesPath, [](const HttpRequest &) {
            return HttpResponse::json(200, OutputLanguageConfiguration{"2026-06-01-a", longLanguageCatalogue(), {}}.toJsonData());
        });
        restoreAlicesSession();
    }

    const QString folder = QStringLiteral(VELMO_PICTURES_DIR);
    QQmlEngine engine;
    QmlWarnings warnings;
};

} // namespace

// Tab walks the spoken-language picker's rows from the search field, in the list's order
// with a catalogue as long as the real one: each row it reaches is scrolled into the list's
// view, down to the last language and on to Done.
TEST_F(OnboardingStepsPicturesTest, TabScrollsThePickerToTheFocusedRow)
{
    serveTheLongCatalogueToAlice();
    OnboardingLanguageSetup setup(*auth, languages, store, LocaleInfo::fromIdentifier("fr_FR"));
    setup.stepAppeared();
    ASSERT_TRUE(waitUntil([&] { return languages.configuration().languages.size() == 43; }));
    auto view = showStep("OnboardingLanguageStep.qml", "setup", &setup);
    setup.openSpokenPicker();
    ASSERT_TRUE(waitUntil([&] { return view->activeFocusItem() && view->activeFocusItem()->objectName() == "pickerSearch"; }, 5000));

    QStringList rowsInOrder;
    for (const QVariant &row : setup.spokenPickerRows())
        rowsInOrder << "spokenRow_" + row.toMap().value("id").toString();
    QQuickItem *list = nullptr;
    QStringList reached;
    for (int presses = 0; presses < 80; ++presses) {
        QTest::keyClick(view.get(), Qt::Key_Tab);
        settle();
        QQuickItem *focused = view->activeFocusItem();
        ASSERT_TRUE(focused);
        QQuickItem *rows = focused->parentItem();
        while (rows && rows->objectName() != "pickerRows")
            rows = rows->parentItem();
        if (!rows)
            break;
        reached << focused->objectName();
        list = rows;
        const QRectF shown = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        const QRectF row = focused->mapRectToScene(QRectF(0, 0, focused->width(), focused->height()));
        EXPECT_TRUE(shown.contains(row)) << focused->objectName().toStdString();
    }
    ASSERT_TRUE(list) << reached.join(", ").toStdString();
    EXPECT_EQ(reached, rowsInOrder);
    EXPECT_GT(list->property("contentY").toReal(), 0.0);
    save(*view, "onboarding-language-spoken-picker-keyboard-last-row");
    EXPECT_TRUE(unexpectedWarnings().isEmpty()) << unexpectedWarnings().join('\n').toStdString();
}

// At the limit, a ticked row far down a filtered list is reached by Down from the first row,
// passing the rows the limit turned off.
TEST_F(OnboardingStepsPicturesTest, AtTheLimitDownReachesATickedRowFarDownAFilteredList)
{
    serveTheLongCatalogueToAlice();
    OnboardingLanguageSetup setup(*auth, languages, store, LocaleInfo::fromIdentifier("fr_FR"));
    setup.stepAppeared();
    ASSERT_TRUE(waitUntil([&] { return languages.configuration().languages.size() == 43; }));
    for (const QString id : {"is", "fi", "sw", "hi"}) {
        if (!setup.outputAtLimit() && !setup.selectedOutputLanguageIDs().contains(id))
            setup.toggleOutputLanguage(id);
    }
    ASSERT_TRUE(setup.outputAtLimit() && setup.selectedOutputLanguageIDs().contains("is"));
    auto view = showStep("OnboardingLanguageStep.qml", "setup", &setup);
    setup.openOutputPicker();
    setup.setOutputSearchText("i");
    ASSERT_TRUE(waitUntil([&] { return view->activeFocusItem() && view->activeFocusItem()->objectName() == "pickerSearch"; }, 5000));
    // Past the search's clear button to the first row.
    for (int presses = 0; presses < 3 && !view->activeFocusItem()->objectName().startsWith("outputRow_"); ++presses) {
        QTest::keyClick(view.get(), Qt::Key_Tab);
        settle();
    }
    for (int presses = 0; presses < 10 && view->activeFocusItem()->objectName() != "outputRow_is"; ++presses) {
        QTest::keyClick(view.get(), Qt::Key_Down);
        settle();
    }
    EXPECT_EQ(view->activeFocusItem()->objectName(), "outputRow_is");
    save(*view, "onboarding-language-output-picker-limit-filtered-keyboard");
    EXPECT_TRUE(unexpectedWarnings().isEmpty()) << unexpectedWarnings().join('\n').toStdString();
}

TEST_F(OnboardingStepsPicturesTest, TheLanguageStepWithItsPickersAndAFailedSave)
{
    restoreAlicesSession();
    OnboardingLanguageSetup setup(*auth, languages, store, LocaleInfo::fromIdentifier("fr_FR"));
    setup.stepAppeared();
    auto view = showStep("OnboardingLanguageStep.qml", "setup", &setup);
    ASSERT_TRUE(view->rootObject());
    save(*view, "onboarding-language-step");

    setup.openSpokenPicker();
    EXPECT_TRUE(find(*view, "spokenPicker")->property("visible").toBool());
    EXPECT_TRUE(waitUntil([&] { return view->activeFocusItem() && view->activeFocusItem()->objectName() == "pickerSearch"; }, 5000))
        << "the picker opens ready to type a search";
    save(*view, "onboarding-language-spoken-picker");
    setup.setSpokenSearchText("ko");
    save(*view, "onboarding-language-spoken-picker-search");
    setup.setSpokenSearchText("nothing like it");
    save(*view, "onboarding-language-spoken-picker-empty");
    setup.pickSpokenLanguage("korean");
    settle();
    EXPECT_FALSE(find(*view, "spokenPicker")->property("visible").toBool());
    // Dismissed by the user (Esc), the sheet tells the model, so the next open shows it again.
    setup.openSpokenPicker();
    settle();
    QTest::keyClick(view.get(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(setup.spokenPickerOpen());
    setup.openSpokenPicker();
    settle();
    EXPECT_TRUE(find(*view, "spokenPicker")->property("visible").toBool());
    setup.closeSpokenPicker();

    setup.openOutputPicker();
    setup.toggleOutputLanguage("ja");
    save(*view, "onboarding-language-output-picker");
    setup.toggleOutputLanguage("ko");
    setup.toggleOutputLanguage("de");
    ASSERT_EQ(setup.selectedOutputLanguageIDs(), (QStringList{"auto", "fr", "en", "ja", "ko"}));
    save(*view, "onboarding-language-output-picker-limit");
    setup.closeOutputPicker();
    settle();
    save(*view, "onboarding-language-step-full");

    authService.setOffline(true);
    answerSaves(SaveAnswer::dropped);
    EXPECT_FALSE(finish(start([&](CancellationToken) { return setup.save(); })).take());
    EXPECT_TRUE(find(*view, "saveError")->property("visible").toBool());
    save(*view, "onboarding-language-save-failed");

    const QStringList unexpected =
        unexpectedWarnings({"Onboarding language save failed (profile failed, output languages failed)"});
    EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join('\n').toStdString();
}

TEST_F(OnboardingStepsPicturesTest, EachPracticeLesson)
{
    OnboardingPractice practice(appState, languages, clock);
    practice.stepAppeared();
    auto view = showStep("OnboardingPracticeStep.qml", "practice", &practice);
    ASSERT_TRUE(view->rootObject());
    save(*view, "onboarding-practice-lesson1");
    appState.setCurrentMode(VoiceMode::listening);
    practice.setText("Let's meet on Thursday at ten and go through the draft together.");
    save(*view, "onboarding-practice-lesson1-recording");
    appState.setCurrentMode(VoiceMode::idle);

    practice.nextLesson();
    save(*view, "onboarding-practice-lesson2");
    appState.setCurrentMode(VoiceMode::listening);
    appState.setSessionOutputLanguage({"ja"});
    ASSERT_TRUE(practice.lessonTwoShiftSucceeded());
    save(*view, "onboarding-practice-lesson2-switched");
    appState.setCurrentMode(VoiceMode::idle);

    practice.nextLesson();
    save(*view, "onboarding-practice-lesson3");

    EXPECT_TRUE(unexpectedWarnings().isEmpty()) << unexpectedWarnings().join('\n').toStdString();
}

// The editor takes the lesson's text only when it differs, so typing keeps the cursor;
// each new focus request focuses it once.
TEST_F(OnboardingStepsPicturesTest, ThePracticeEditorFollowsTheLessonAndTakesFocusOnRequest)
{
    OnboardingPractice practice(appState, languages, clock);
    practice.stepAppeared();
    auto view = showStep("OnboardingPracticeStep.qml", "practice", &practice);
    view->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), kHangGuardMs));
    auto *editor = qobject_cast<QQuickItem *>(find(*view, "practiceEditor"));
    ASSERT_TRUE(editor);
    EXPECT_FALSE(editor->hasActiveFocus());

    auto *ring = qobject_cast<QQuickItem *>(find(*view, "practiceFocusRing"));
    EXPECT_FALSE(ring->isVisible());
    clock.advance(OnboardingPractice::stepFocusDelay);
    settle();
    EXPECT_TRUE(editor->hasActiveFocus());
    EXPECT_TRUE(ring->isVisible()) << "the editor opens focused and shows it";
    save(*view, "onboarding-practice-focused");

    type(*view, "Hi there");
    EXPECT_EQ(practice.text(), "Hi there");
    QTest::keyClick(view.get(), Qt::Key_Left);
    type(*view, "!");
    EXPECT_EQ(practice.text(), "Hi ther!e");
    EXPECT_EQ(editor->property("cursorPosition").toInt(), 8);

    // Text the pipeline pastes arrives like typed text.
    editor->setProperty("text", "Pasted by the pipeline.");
    EXPECT_EQ(practice.text(), "Pasted by the pipeline.");

    // The next lesson's text replaces all of it, in an editor of its own while the keyboard
    // is elsewhere; the focus request after it focuses again.
    editor->setFocus(false);
    practice.nextLesson();
    practice.nextLesson();
    // The old editor goes a turn later.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    editor = qobject_cast<QQuickItem *>(find(*view, "practiceEditor"));
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->property("text").toString(), practice.text());
    EXPECT_FALSE(editor->hasActiveFocus());
    clock.advance(OnboardingPractice::lessonFocusDelay);
    settle();
    EXPECT_TRUE(editor->hasActiveFocus());

    EXPECT_TRUE(unexpectedWarnings().isEmpty()) << unexpectedWarnings().join('\n').toStdString();
}
