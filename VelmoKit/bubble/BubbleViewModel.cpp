/*
 * Turns AppState, the output-language catalogue and the accessibility settings into the bubble's
 * properties, reading them afresh on each property read; the only state it keeps is the frame
 * timer's id. The constructor routes most AppState changes through onStateChanged, which first
 * starts or stops the processing animation and then raises stateChanged and barsChanged. Band
 * updates raise only barsChanged, and catalogue updates raise only stateChanged. While processing
 * with motion allowed, a chain of one-shot timers raises frameChanged about every 1/30 s, so QML
 * reads dotOpacity and washOffset again against the clock.
 */
#include "bubble/BubbleViewModel.h"

#include "bubble/BubbleVisuals.h"
#include "core/AppState.h"
#include "core/LanguageConfigurationCache.h"
#include "core/OutputLanguageConfiguration.h"
#include "core/OutputLanguageOption.h"
#include "foundation/Clock.h"
#include "platform/AccessibilityPreferences.h"
#include "ui/Palette.h"
#include "ui/kit/KitFonts.h"

#include <QPointer>

namespace Velmo {

namespace {
// Every hint other than shiftSwitchLanguage gets the Esc cap.
QString keyName(BubbleSideHint hint)
{
    // Key caps read the same in every language.
    return hint == BubbleSideHint::shiftSwitchLanguage ? QStringLiteral("Shift") : QStringLiteral("Esc");
}
} // namespace

BubbleViewModel::BubbleViewModel(AppState &appState, const LanguageConfigurationCache &languages,
                                 AccessibilityPreferences &accessibility, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_appState(appState)
    , m_languages(languages)
    , m_accessibility(accessibility)
    , m_clock(clock)
{
    // These changes can alter the mode or the accessibility-free inputs of the timer, so they pass
    // through onStateChanged to start or stop the frame timer before the view re-reads its
    // properties.
    for (auto signal : {&AppState::currentModeChanged, &AppState::interactionTypeChanged,
                        &AppState::errorMessageChanged, &AppState::infoMessageChanged,
                        &AppState::infoSuggestionsChanged, &AppState::bubbleLeftHintChanged,
                        &AppState::bubbleRightHintChanged, &AppState::sessionOutputLanguageChanged})
        connect(&m_appState, signal, this, &BubbleViewModel::onStateChanged);
    // Bands arrive with every audio update and only feed barHeights, so the texts and colours are
    // not re-read for them.
    connect(&m_appState, &AppState::frequencyBandsChanged, this, &BubbleViewModel::barsChanged);
    // A catalogue change can alter the badge's short label but not the mode, so the frame timer
    // needs no update.
    connect(&m_languages, &LanguageConfigurationCache::configurationChanged, this, &BubbleViewModel::stateChanged);
    // Reduce motion gates the frame timer, so these settings go through onStateChanged as well.
    connect(&m_accessibility, &AccessibilityPreferences::settingsChanged, this, &BubbleViewModel::onStateChanged);
    // Starts ticking at once when the model is made while AppState is already processing.
    updateFrameTimer();
}

BubbleViewModel::~BubbleViewModel()
{
    // Zero means no frame is pending; a pending one is cancelled so the clock keeps no timer for
    // this model.
    if (m_frameTimer != 0)
        m_clock.cancelTimer(m_frameTimer);
}

QString BubbleViewModel::fontFamily() const
{
    return KitFonts::roundedFamily();
}

void BubbleViewModel::onStateChanged()
{
    updateFrameTimer();
    Q_EMIT stateChanged();
    // Liveness decides whether the bars move.
    Q_EMIT barsChanged();
}

bool BubbleViewModel::isLive() const
{
    const VoiceMode mode = m_appState.currentMode();
    return mode == VoiceMode::connecting || mode == VoiceMode::listening;
}

bool BubbleViewModel::isTerminal() const
{
    const VoiceMode mode = m_appState.currentMode();
    return mode == VoiceMode::info || mode == VoiceMode::error;
}

bool BubbleViewModel::isProcessing() const { return m_appState.currentMode() == VoiceMode::processing; }
bool BubbleViewModel::isError() const { return m_appState.currentMode() == VoiceMode::error; }
bool BubbleViewModel::isCommand() const { return m_appState.interactionType() == InteractionType::command; }

bool BubbleViewModel::showsMessageCard() const
{
    const VoiceMode mode = m_appState.currentMode();
    return (mode == VoiceMode::info && m_appState.infoMessage()) ||
           (mode == VoiceMode::error && m_appState.errorMessage());
}

QColor BubbleViewModel::accent() const
{
    return isCommand() ? Palette::bubbleCommandAccent() : Palette::bubbleDictationAccent();
}

QColor BubbleViewModel::accentLight() const { return isCommand() ? Palette::goldWash() : Palette::accentWash(); }

QString BubbleViewModel::badgeLabel() const
{
    if (isCommand()) {
        //% "Edit"
        return qtTrId("interaction.command.compact");
    }
    // The session's language id is looked up in the configured catalogue, and an id it lacks falls
    // back to the built-in short label; either is then cut to 4 graphemes, so "Swiss" would show
    // as "Swis".
    const QString id = m_appState.sessionOutputLanguage().rawValue;
    const auto option = OutputLanguageConfiguration::option(id, m_languages.configuration().languages);
    const QString label = option ? option->shortLabel : OutputLanguageOption::builtinShortLabel(id);
    return BubbleVisuals::leadingGraphemes(label, BubbleVisuals::badgeLabelGraphemes);
}

bool BubbleViewModel::showsShiftGlyph() const
{
    // The glyph is left out when the right hint already names Shift, for commands, and outside
    // connecting or listening.
    return m_appState.bubbleRightHint() != BubbleSideHint::shiftSwitchLanguage && !isCommand() && isLive();
}

std::optional<BubbleSideHint> BubbleViewModel::shownHint(std::optional<BubbleSideHint> hint) const
{
    // Hints show only while connecting or listening and never over a message card.
    if (!isLive() || showsMessageCard())
        return std::nullopt;
    return hint;
}

QString BubbleViewModel::hintKey(std::optional<BubbleSideHint> hint) const
{
    const auto shown = shownHint(hint);
    return shown ? keyName(*shown) : QString();
}

QString BubbleViewModel::hintTitle(std::optional<BubbleSideHint> hint) const
{
    const auto shown = shownHint(hint);
    return shown ? title(*shown) : QString();
}

QString BubbleViewModel::leftHintKey() const { return hintKey(m_appState.bubbleLeftHint()); }
QString BubbleViewModel::leftHintTitle() const { return hintTitle(m_appState.bubbleLeftHint()); }
QString BubbleViewModel::rightHintKey() const { return hintKey(m_appState.bubbleRightHint()); }
QString BubbleViewModel::rightHintTitle() const { return hintTitle(m_appState.bubbleRightHint()); }

QString BubbleViewModel::processingText() const { return statusTitle(VoiceMode::processing); }

QString BubbleViewModel::messageText() const
{
    if (!showsMessageCard())
        return {};
    // The card test has already checked that the chosen message is present.
    return isError() ? m_appState.errorMessage().value_or(QString()) : m_appState.infoMessage().value_or(QString());
}

QString BubbleViewModel::statusText() const { return statusTitle(m_appState.currentMode()); }

QColor BubbleViewModel::messageTint() const { return isError() ? Palette::bubbleError() : accent(); }

QStringList BubbleViewModel::suggestions() const
{
    // Suggestions belong to info cards only; an error card shows none.
    return showsMessageCard() && !isError() ? m_appState.infoSuggestions() : QStringList();
}

QString BubbleViewModel::trySayingText() const
{
    //% "Try saying:"
    return qtTrId("command.trySaying");
}

QColor BubbleViewModel::barColor() const
{
    if (isError())
        return Palette::withOpacity(Palette::bubbleError(), 0.92);
    // Info bars dim to 0.56, live and processing bars stay at 0.78, and error bars use the error
    // colour at 0.92.
    return Palette::withOpacity(accent(), isTerminal() ? 0.56 : 0.78);
}

QList<qreal> BubbleViewModel::barHeights() const
{
    return BubbleVisuals::barHeights(m_appState.frequencyBands(), isLive(), isTerminal());
}

bool BubbleViewModel::reduceMotion() const { return m_accessibility.settings().reduceMotion; }
bool BubbleViewModel::reduceTransparency() const { return m_accessibility.settings().reduceTransparency; }
bool BubbleViewModel::increasedContrast() const { return m_accessibility.settings().increasedContrast; }

double BubbleViewModel::surfaceOpacity() const { return reduceTransparency() || increasedContrast() ? 0.99 : 0.97; }
double BubbleViewModel::textOpacity() const { return increasedContrast() ? 0.98 : 0.95; }

// Wall-clock seconds, so the animations' phase follows the clock and not the time the bubble
// appeared.
double BubbleViewModel::seconds() const { return double(m_clock.now().toMSecsSinceEpoch()) / 1000.0; }

double BubbleViewModel::dotOpacity() const { return BubbleVisuals::processingDotOpacity(seconds(), reduceMotion()); }

double BubbleViewModel::washOffset() const
{
    // With reduce motion the band rests at -0.46, its starting place just left of the capsule.
    return reduceMotion() ? -BubbleVisuals::washBandFraction : BubbleVisuals::washOffset(seconds());
}

void BubbleViewModel::updateFrameTimer()
{
    // The animation ticks only while processing and while motion is allowed.
    const bool wanted = isProcessing() && !reduceMotion();
    if (wanted && m_frameTimer == 0) {
        scheduleFrame();
    } else if (!wanted && m_frameTimer != 0) {
        // The id is cleared as the timer is cancelled; frameChanged lets QML read the now-steady
        // dot and wash values once more.
        m_clock.cancelTimer(std::exchange(m_frameTimer, 0));
        Q_EMIT frameChanged();
    }
}

void BubbleViewModel::scheduleFrame()
{
    QPointer<BubbleViewModel> self(this);
    // Each timer fires once: its callback clears the id and asks updateFrameTimer again, which
    // schedules the next frame only while still wanted, so the chain stops by itself; 1/30 s
    // becomes 33333 µs.
    m_frameTimer = m_clock.startTimer(std::chrono::microseconds(qint64(BubbleVisuals::frameInterval * 1e6)),
                                      Executor::main(), [self] {
                                          // The model may be destroyed before the clock runs the
                                          // callback.
                                          if (!self)
                                              return;
                                          self->m_frameTimer = 0;
                                          Q_EMIT self->frameChanged();
                                          self->updateFrameTimer();
                                      });
}

} // namespace Velmo
