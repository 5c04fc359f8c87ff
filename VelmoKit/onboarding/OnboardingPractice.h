// The onboarding's practice step: three lessons (dictate, switch the output language with
// Shift while recording, rewrite a selection by voice) over a practice editor the real
// pipeline writes into. The step never drives the pipeline; it watches AppState. Each
// lesson starts from its own editor text, and the editor is asked to take the keyboard
// focus shortly after the step is shown and after each lesson change, so that pasted text
// lands there. The flow owns the instance: it calls stepAppeared() each time the step is
// shown (the flow itself starts the pipeline and lowers its window) and steps the lessons
// with its lesson buttons. Main thread.
#pragma once

#include "core/AppEnums.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>

namespace Velmo {

class AppState;
class Clock;
class LanguageConfigurationCache;

class OnboardingPractice : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the onboarding flow")

    Q_PROPERTY(int lesson READ lesson NOTIFY lessonChanged)
    Q_PROPERTY(int lessonCount READ lessonCount CONSTANT)
    Q_PROPERTY(QString tag READ tag NOTIFY lessonChanged)
    Q_PROPERTY(QString title READ title NOTIFY lessonChanged)
    Q_PROPERTY(QString hotkeyAction READ hotkeyAction NOTIFY lessonChanged)
    Q_PROPERTY(QString instruction READ instruction NOTIFY lessonChanged)
    Q_PROPERTY(QString hint READ hint NOTIFY lessonChanged)
    // What a screen reader is told of the lesson, which the eye takes from the header and the
    // drawn guide: its name, and what to do in it with the key named.
    Q_PROPERTY(QString spokenTitle READ spokenTitle NOTIFY lessonChanged)
    Q_PROPERTY(QString spokenInstructions READ spokenInstructions NOTIFY placeholderChanged)
    // The command lesson is tinted gold, the others with the accent.
    Q_PROPERTY(bool isCommandLesson READ isCommandLesson NOTIFY lessonChanged)
    // The editor's text; the editor writes every edit back.
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool showsPlaceholder READ showsPlaceholder NOTIFY textChanged)
    Q_PROPERTY(QString placeholder READ placeholder NOTIFY placeholderChanged)
    // Grows by one for each focus request; the editor takes the focus on each new value.
    Q_PROPERTY(int focusRequest READ focusRequest NOTIFY focusRequestChanged)
    Q_PROPERTY(Velmo::AppEnums::HotkeyMode hotkeyMode READ hotkeyMode NOTIFY placeholderChanged)
    // The hotkey is held and the session is starting or recording.
    Q_PROPERTY(bool isSessionLive READ isSessionLive NOTIFY sessionChanged)
    // Keys that are neither pressed nor done breathe once the first lesson is prepared.
    Q_PROPERTY(bool gesturePulse READ gesturePulse NOTIFY lessonStateChanged)
    Q_PROPERTY(bool lessonTwoShiftSucceeded READ lessonTwoShiftSucceeded NOTIFY lessonStateChanged)
    // The name of the session's output language, shown large in the Shift lesson.
    Q_PROPERTY(QString sessionLanguageName READ sessionLanguageName NOTIFY sessionChanged)

public:
    static constexpr int shiftLessonIndex = 1;
    // Focus requests wait for the step's and the lesson's transitions to settle.
    static constexpr std::chrono::milliseconds stepFocusDelay{400};
    static constexpr std::chrono::milliseconds lessonFocusDelay{350};

    OnboardingPractice(AppState &appState, LanguageConfigurationCache &languages, Clock &clock,
                       QObject *parent = nullptr);
    ~OnboardingPractice() override;

    // The step is shown: the editor takes the current lesson's text, the lesson is
    // prepared, and the editor is focused 0.4 s later.
    void stepAppeared();

    int lesson() const { return m_lesson; }
    int lessonCount() const;
    // Each puts the target lesson's starting text into the editor, then changes lesson;
    // nothing happens at either end.
    Q_INVOKABLE void previousLesson();
    Q_INVOKABLE void nextLesson();

    QString tag() const;
    QString title() const;
    QString hotkeyAction() const;
    QString instruction() const;
    QString hint() const;
    QString spokenTitle() const;
    QString spokenInstructions() const;
    bool isCommandLesson() const;

    const QString &text() const { return m_text; }
    void setText(const QString &text);
    bool showsPlaceholder() const;
    QString placeholder() const;
    int focusRequest() const { return m_focusRequest; }

    AppEnums::HotkeyMode hotkeyMode() const;
    bool isSessionLive() const;
    bool gesturePulse() const { return m_gesturePulse; }
    bool lessonTwoShiftSucceeded() const { return m_lessonTwoShiftSucceeded; }
    QString sessionLanguageName() const;

Q_SIGNALS:
    void lessonChanged();
    void textChanged();
    void placeholderChanged();
    void focusRequestChanged();
    void sessionChanged();
    void lessonStateChanged();

private:
    void moveToLesson(int index);
    void prepareLesson();
    void requestFocusAfter(std::chrono::milliseconds delay);
    void sessionLanguageChanged();

    AppState &m_appState;
    LanguageConfigurationCache &m_languages;
    Clock &m_clock;

    int m_lesson = 0;
    QString m_text;
    int m_focusRequest = 0;
    bool m_gesturePulse = false;
    std::optional<QString> m_lessonTwoInitialLanguage;
    bool m_lessonTwoShiftSucceeded = false;
};

} // namespace Velmo
