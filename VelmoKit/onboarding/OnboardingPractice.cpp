#include "onboarding/OnboardingPractice.h"

#include "core/AppState.h"
#include "core/LanguageConfigurationCache.h"
#include "foundation/Clock.h"

namespace Velmo {

OnboardingPractice::OnboardingPractice(AppState &appState, LanguageConfigurationCache &languages, Clock &clock,
                                       QObject *parent)
    : QObject(parent)
    , m_appState(appState)
    , m_languages(languages)
    , m_clock(clock)
{
}

OnboardingPractice::~OnboardingPractice() = default;

void OnboardingPractice::stepAppeared() {}
int OnboardingPractice::lessonCount() const { return 3; }
void OnboardingPractice::previousLesson() { moveToLesson(m_lesson - 1); }
void OnboardingPractice::nextLesson() { moveToLesson(m_lesson + 1); }
void OnboardingPractice::moveToLesson(int index)
{
    if (index < 0 || index >= lessonCount())
        return;
    m_lesson = index;
    Q_EMIT lessonChanged();
}
void OnboardingPractice::prepareLesson() {}
void OnboardingPractice::requestFocusAfter(double) {}
void OnboardingPractice::sessionLanguageChanged() {}
QString OnboardingPractice::tag() const { return {}; }
QString OnboardingPractice::title() const { return {}; }
QString OnboardingPractice::hotkeyAction() const { return {}; }
QString OnboardingPractice::instruction() const { return {}; }
QString OnboardingPractice::hint() const { return {}; }
bool OnboardingPractice::isCommandLesson() const { return m_lesson == 2; }
void OnboardingPractice::setText(const QString &text) { if (text == m_text) return; m_text = text; Q_EMIT textChanged(); }
bool OnboardingPractice::showsPlaceholder() const { return m_text.trimmed().isEmpty(); }
QString OnboardingPractice::placeholder() const { return {}; }
AppEnums::HotkeyMode OnboardingPractice::hotkeyMode() const { return m_appState.hotkeyMode(); }
bool OnboardingPractice::isSessionLive() const { return false; }
QString OnboardingPractice::sessionLanguageName() const { return {}; }

} // namespace Velmo
