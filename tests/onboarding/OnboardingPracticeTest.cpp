// The practice lessons: stepping between them (the editor takes the target lesson's text
// first), the focus requests after the step and each lesson change, and the Shift lesson,
// which only a language change during a recording completes.
#include "onboarding/OnboardingPractice.h"

#include "core/HotkeyBinding.h"

#include "onboarding/OnboardingStepsFixture.h"

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

class OnboardingPracticeTest : public OnboardingStepsFixture {
public:
    OnboardingPractice practice{appState, languages, clock};

    void goToLesson(int lesson)
    {
        while (practice.lesson() < lesson)
            practice.nextLesson();
        while (practice.lesson() > lesson)
            practice.previousLesson();
    }

    // What the pipeline does on a Shift tap while the key is held.
    void recordAndTapShift(const QString &nextLanguage)
    {
        appState.setCurrentMode(VoiceMode::listening);
        appState.setSessionOutputLanguage({nextLanguage});
    }
};

} // namespace

TEST_F(OnboardingPracticeTest, EachLessonStartsFromItsOwnTextWhichReplacesTheEditorsBeforeTheLessonChanges)
{
    practice.setText("typed before the step showed");
    practice.stepAppeared();
    EXPECT_EQ(practice.text(), "");
    EXPECT_TRUE(practice.showsPlaceholder());

    QStringList events;
    QObject::connect(&practice, &OnboardingPractice::textChanged, [&] { events.append("text:" + practice.text()); });
    QObject::connect(&practice, &OnboardingPractice::lessonChanged,
                     [&] { events.append("lesson:" + QString::number(practice.lesson())); });

    practice.setText("Dictated in lesson one.");
    practice.nextLesson();
    practice.nextLesson();
    const QString commandSample = practice.text();
    EXPECT_FALSE(commandSample.trimmed().isEmpty());
    EXPECT_TRUE(practice.isCommandLesson());
    practice.nextLesson(); // already on the last lesson
    practice.setText("Rewritten.");
    practice.previousLesson();
    practice.previousLesson();
    practice.previousLesson(); // already on the first lesson

    EXPECT_EQ(events, (QStringList{"text:Dictated in lesson one.", "text:", "lesson:1", "text:" + commandSample,
                                   "lesson:2", "text:Rewritten.", "text:", "lesson:1", "lesson:0"}));
}

TEST_F(OnboardingPracticeTest, TheEditorIsAskedForFocusAfterTheStepAndEachLessonChangeSettle)
{
    practice.stepAppeared();
    clock.advance(std::chrono::milliseconds(399));
    EXPECT_EQ(practice.focusRequest(), 0);
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(practice.focusRequest(), 1);

    practice.nextLesson();
    clock.advance(std::chrono::milliseconds(349));
    EXPECT_EQ(practice.focusRequest(), 1);
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(practice.focusRequest(), 2);

    // Quick changes focus once each.
    practice.nextLesson();
    practice.previousLesson();
    clock.advance(std::chrono::milliseconds(350));
    EXPECT_EQ(practice.focusRequest(), 4);
}

TEST_F(OnboardingPracticeTest, TheShiftLessonSucceedsOnlyWhenTheLanguageMovesDuringARecording)
{
    appState.setSessionOutputLanguage({"auto"});
    practice.stepAppeared();
    EXPECT_TRUE(practice.gesturePulse());

    // Changes outside the Shift lesson count for nothing, and the lesson records the
    // language current when it is entered.
    recordAndTapShift("en");
    appState.setCurrentMode(VoiceMode::idle);
    goToLesson(1);
    EXPECT_FALSE(practice.lessonTwoShiftSucceeded());

    // A new recording resets the language to the stored choice before it goes live.
    appState.setSessionOutputLanguage({"ja"});
    appState.setCurrentMode(VoiceMode::connecting);
    EXPECT_FALSE(practice.lessonTwoShiftSucceeded());
    // The pipeline's change after release is no Shift either.
    appState.setCurrentMode(VoiceMode::processing);
    appState.setSessionOutputLanguage({"fr"});
    EXPECT_FALSE(practice.lessonTwoShiftSucceeded());

    recordAndTapShift("ko");
    EXPECT_TRUE(practice.lessonTwoShiftSucceeded());
    // Cycling back to the recorded language keeps the success.
    recordAndTapShift("en");
    EXPECT_TRUE(practice.lessonTwoShiftSucceeded());

    // Leaving and coming back starts the lesson afresh against the then-current language.
    appState.setCurrentMode(VoiceMode::idle);
    goToLesson(0);
    goToLesson(1);
    EXPECT_FALSE(practice.lessonTwoShiftSucceeded());
    recordAndTapShift("en");
    EXPECT_FALSE(practice.lessonTwoShiftSucceeded());
    recordAndTapShift("auto");
    EXPECT_TRUE(practice.lessonTwoShiftSucceeded());
}

TEST_F(OnboardingPracticeTest, ThePlaceholderNamesTheCurrentHotkeyAndHidesOnlyForRealText)
{
    practice.stepAppeared();
    int placeholderChanges = 0;
    QObject::connect(&practice, &OnboardingPractice::placeholderChanged, [&] { ++placeholderChanges; });
    appState.setHotkeyMode(HotkeyMode::optionSpace);
    EXPECT_EQ(placeholderChanges, 1);
    EXPECT_TRUE(practice.placeholder().contains(hotkeyKeyName(HotkeyMode::optionSpace)));

    practice.setText(" \n\t ");
    EXPECT_TRUE(practice.showsPlaceholder());
    practice.setText(" \n.");
    EXPECT_FALSE(practice.showsPlaceholder());
}

// A reader meets the lesson only through the editor: its name says which lesson it is, its
// description what to do, with the key the user chose named, and both follow the lesson
// and the key.
TEST_F(OnboardingPracticeTest, EachLessonIsToldInWordsWithTheChosenKey)
{
    practice.stepAppeared();
    appState.setHotkeyMode(HotkeyMode::fn);
    const QString key = hotkeyKeyName(HotkeyMode::fn);
    const struct {
        QString title;
        QStringList instructions;
    } lessons[] = {
        {"Lesson 1 · Dictate: Speak, and it is written", {"Hold " + key + ", say a sentence", "filler words"}},
        {"Lesson 2 · Switch language: Write in another language", {"Hold " + key + " and speak", "tap Shift"}},
        {"Lesson 3 · Edit by voice: Rewrite selected text",
         {"Select text in the box, then hold " + key, "Try saying: make it more formal", "rewrites the selection"}},
    };
    for (int lesson = 0; lesson < 3; ++lesson) {
        SCOPED_TRACE(lesson);
        goToLesson(lesson);
        EXPECT_EQ(practice.spokenTitle(), lessons[lesson].title);
        for (const QString &part : lessons[lesson].instructions)
            EXPECT_TRUE(practice.spokenInstructions().contains(part)) << practice.spokenInstructions().toStdString();
        EXPECT_FALSE(practice.spokenInstructions().contains('*')) << "no markup is read out";
    }

    appState.setHotkeyMode(HotkeyMode::optionSpace);
    EXPECT_TRUE(practice.spokenInstructions().contains(hotkeyKeyName(HotkeyMode::optionSpace)));
}
