#include "onboarding/OnboardingPractice.h"

#include "core/AppState.h"
#include "core/HotkeyBinding.h"
#include "core/LanguageConfigurationCache.h"
#include "foundation/Clock.h"
#include "foundation/Executor.h"

#include <QCoreApplication>
#include <QPointer>

#include <array>

namespace Velmo {

namespace {

struct PracticeLesson {
    QString tag;
    QString title;
    QString hotkeyAction;
    QString instruction; // Markdown
    QString hint;
    // The drawn guide in words, for a reader; %1 is the hotkey's name.
    QString spokenGuide;
    QString prefill;
};

// Built on every use, so the texts follow the catalogue's language.
std::array<PracticeLesson, 3> practiceLessons()
{
    //% "Hold to speak"
    const QString holdToSpeak = qtTrId("onboarding.hotkey.holdToSpeak");

    PracticeLesson dictation;
    //% "Lesson 1 · Dictate"
    dictation.tag = qtTrId("onboarding.lesson1.tag");
    //% "Speak, and it is written"
    dictation.title = qtTrId("onboarding.lesson1.title");
    dictation.hotkeyAction = holdToSpeak;
    //% "Hold the key, say a sentence or two, then **release** it."
    dictation.instruction = qtTrId("onboarding.lesson1.instruction");
    //% "Velmo leaves out filler words and fixes the punctuation for you."
    dictation.hint = qtTrId("onboarding.lesson1.hint");
    //% "Hold %1, say a sentence or two, then release it."
    dictation.spokenGuide = qtTrId("onboarding.lesson1.spokenGuide");

    PracticeLesson languageSwitch;
    //% "Lesson 2 · Switch language"
    languageSwitch.tag = qtTrId("onboarding.lesson2.tag");
    //% "Write in another language"
    languageSwitch.title = qtTrId("onboarding.lesson2.title");
    languageSwitch.hotkeyAction = holdToSpeak;
    //% "While you hold the key and speak, tap **Shift** to change the output language."
    languageSwitch.instruction = qtTrId("onboarding.lesson2.instruction");
    //% "Shift steps through the languages you chose."
    languageSwitch.hint = qtTrId("onboarding.lesson2.hint");
    //% "Hold %1 and speak; while you hold it, tap Shift to change the output language."
    languageSwitch.spokenGuide = qtTrId("onboarding.lesson2.spokenGuide");

    PracticeLesson command;
    //% "Lesson 3 · Edit by voice"
    command.tag = qtTrId("onboarding.lesson3.tag");
    //% "Rewrite selected text"
    command.title = qtTrId("onboarding.lesson3.title");
    //% "Hold and say what to change"
    command.hotkeyAction = qtTrId("onboarding.hotkey.speakCommand");
    //% "Select the text below, hold the key and say **make it more formal**."
    command.instruction = qtTrId("onboarding.lesson3.instruction");
    //% "Velmo rewrites the selection and puts the result in its place."
    command.hint = qtTrId("onboarding.lesson3.hint");
    //% "Select text in the box, then hold %1 and say what to change. Try saying: make it more formal."
    command.spokenGuide = qtTrId("onboarding.lesson3.spokenGuide");
    //% "hey, just checking if you got my note about the meeting tomorrow. let me know if the time works for you"
    command.prefill = qtTrId("onboarding.lesson3.prefill");

    return {dictation, languageSwitch, command};
}

PracticeLesson lessonAt(int index)
{
    const auto lessons = practiceLessons();
    return lessons[std::clamp<std::size_t>(index, 0, lessons.size() - 1)];
}

} // namespace

OnboardingPractice::OnboardingPractice(AppState &appState, LanguageConfigurationCache &languages, Clock &clock,
                                       QObject *parent)
    : QObject(parent)
    , m_appState(appState)
    , m_languages(languages)
    , m_clock(clock)
{
    connect(&m_appState, &AppState::currentModeChanged, this, &OnboardingPractice::sessionChanged);
    connect(&m_appState, &AppState::sessionOutputLanguageChanged, this, &OnboardingPractice::sessionChanged);
    connect(&m_appState, &AppState::sessionOutputLanguageChanged, this, &OnboardingPractice::sessionLanguageChanged);
    connect(&m_appState, &AppState::hotkeyModeChanged, this, &OnboardingPractice::placeholderChanged);
    connect(&m_languages, &LanguageConfigurationCache::configurationChanged, this, &OnboardingPractice::sessionChanged);
}

OnboardingPractice::~OnboardingPractice() = default;

void OnboardingPractice::stepAppeared()
{
    setText(lessonAt(m_lesson).prefill);
    prepareLesson();
    requestFocusAfter(stepFocusDelay);
}

int OnboardingPractice::lessonCount() const
{
    return int(practiceLessons().size());
}

void OnboardingPractice::previousLesson()
{
    moveToLesson(m_lesson - 1);
}

void OnboardingPractice::nextLesson()
{
    moveToLesson(m_lesson + 1);
}

// The editor takes the target lesson's text before the lesson changes, so what was
// written in a lesson is left behind with it.
void OnboardingPractice::moveToLesson(int index)
{
    if (index < 0 || index >= lessonCount() || index == m_lesson)
        return;
    setText(lessonAt(index).prefill);
    m_lesson = index;
    Q_EMIT lessonChanged();
    Q_EMIT placeholderChanged();
    prepareLesson();
    requestFocusAfter(lessonFocusDelay);
}

// Entering the Shift lesson records the language to beat; leaving it forgets it.
void OnboardingPractice::prepareLesson()
{
    m_gesturePulse = true;
    m_lessonTwoShiftSucceeded = false;
    if (m_lesson == shiftLessonIndex)
        m_lessonTwoInitialLanguage = m_appState.sessionOutputLanguage().rawValue;
    else
        m_lessonTwoInitialLanguage.reset();
    Q_EMIT lessonStateChanged();
}

// Only Shift during a recording moves the language while the session is live: a new
// session resets it to the stored choice before it goes live, and that is no success.
void OnboardingPractice::sessionLanguageChanged()
{
    if (m_lesson != shiftLessonIndex || !m_lessonTwoInitialLanguage || m_lessonTwoShiftSucceeded || !isSessionLive())
        return;
    if (m_appState.sessionOutputLanguage().rawValue == *m_lessonTwoInitialLanguage)
        return;
    m_lessonTwoShiftSucceeded = true;
    Q_EMIT lessonStateChanged();
}

void OnboardingPractice::requestFocusAfter(std::chrono::milliseconds delay)
{
    m_clock.startTimer(delay, Executor::main(), [self = QPointer(this)] {
        if (!self)
            return;
        ++self->m_focusRequest;
        Q_EMIT self->focusRequestChanged();
    });
}

QString OnboardingPractice::tag() const
{
    return lessonAt(m_lesson).tag;
}

QString OnboardingPractice::title() const
{
    return lessonAt(m_lesson).title;
}

QString OnboardingPractice::hotkeyAction() const
{
    return lessonAt(m_lesson).hotkeyAction;
}

QString OnboardingPractice::instruction() const
{
    return lessonAt(m_lesson).instruction;
}

QString OnboardingPractice::hint() const
{
    return lessonAt(m_lesson).hint;
}

QString OnboardingPractice::spokenTitle() const
{
    const PracticeLesson lesson = lessonAt(m_lesson);
    //% "%1: %2"
    return qtTrId("onboarding.lesson.spokenTitle").arg(lesson.tag, lesson.title);
}

QString OnboardingPractice::spokenInstructions() const
{
    const PracticeLesson lesson = lessonAt(m_lesson);
    return lesson.spokenGuide.arg(hotkeyKeyName(m_appState.hotkeyMode())) + QLatin1Char(' ') + lesson.hint;
}

bool OnboardingPractice::isCommandLesson() const
{
    return m_lesson == lessonCount() - 1;
}

void OnboardingPractice::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT textChanged();
}

bool OnboardingPractice::showsPlaceholder() const
{
    return m_text.trimmed().isEmpty();
}

QString OnboardingPractice::placeholder() const
{
    switch (m_lesson) {
    case 0:
        //% "Hold %1, speak, then release. Your polished text will appear here."
        return qtTrId("onboarding.lesson1.placeholder").arg(hotkeyKeyName(m_appState.hotkeyMode()));
    case shiftLessonIndex:
        //% "Speak in any language. Velmo will write in the output language above."
        return qtTrId("onboarding.lesson2.placeholder");
    default:
        //% "Select any text in any app, then hold the hotkey and tell Velmo what to do."
        return qtTrId("onboarding.lesson3.placeholder");
    }
}

AppEnums::HotkeyMode OnboardingPractice::hotkeyMode() const
{
    return m_appState.hotkeyMode();
}

bool OnboardingPractice::isSessionLive() const
{
    const VoiceMode mode = m_appState.currentMode();
    return mode == VoiceMode::connecting || mode == VoiceMode::listening;
}

QString OnboardingPractice::sessionLanguageName() const
{
    return m_languages.displayName(m_appState.sessionOutputLanguage().rawValue);
}

} // namespace Velmo
