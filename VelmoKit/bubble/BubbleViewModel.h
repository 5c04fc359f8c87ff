// Everything the bubble's view shows, derived from AppState, the output-language
// catalogue and the desktop's accessibility settings: which parts show, their texts,
// colours and opacities, the waveform's bar heights and the processing animation's phase.
// QML binds to these properties and computes nothing itself. One instance per bubble,
// made with its window; it writes nothing back. Main thread only.
#pragma once

#include "core/AppEnums.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <optional>

namespace Velmo {

class AccessibilityPreferences;
class AppState;
class Clock;
class LanguageConfigurationCache;

class BubbleViewModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the bubble window")

    // The interface's rounded face, which the bubble's text is set in too.
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    Q_PROPERTY(bool isLive READ isLive NOTIFY stateChanged)
    Q_PROPERTY(bool isTerminal READ isTerminal NOTIFY stateChanged)
    Q_PROPERTY(bool isProcessing READ isProcessing NOTIFY stateChanged)
    Q_PROPERTY(bool isError READ isError NOTIFY stateChanged)
    Q_PROPERTY(bool isCommand READ isCommand NOTIFY stateChanged)
    Q_PROPERTY(bool showsMessageCard READ showsMessageCard NOTIFY stateChanged)
    Q_PROPERTY(QColor accent READ accent NOTIFY stateChanged)
    Q_PROPERTY(QColor accentLight READ accentLight NOTIFY stateChanged)
    Q_PROPERTY(QString badgeLabel READ badgeLabel NOTIFY stateChanged)
    Q_PROPERTY(bool showsShiftGlyph READ showsShiftGlyph NOTIFY stateChanged)
    Q_PROPERTY(QString leftHintKey READ leftHintKey NOTIFY stateChanged)
    Q_PROPERTY(QString leftHintTitle READ leftHintTitle NOTIFY stateChanged)
    Q_PROPERTY(QString rightHintKey READ rightHintKey NOTIFY stateChanged)
    Q_PROPERTY(QString rightHintTitle READ rightHintTitle NOTIFY stateChanged)
    Q_PROPERTY(QString processingText READ processingText NOTIFY stateChanged)
    Q_PROPERTY(QString messageText READ messageText NOTIFY stateChanged)
    // What a screen reader is told of the bubble's state ("Listening…"); its message is told
    // by the card, as an alert.
    Q_PROPERTY(QString statusText READ statusText NOTIFY stateChanged)
    Q_PROPERTY(QColor messageTint READ messageTint NOTIFY stateChanged)
    Q_PROPERTY(QStringList suggestions READ suggestions NOTIFY stateChanged)
    Q_PROPERTY(QString trySayingText READ trySayingText NOTIFY stateChanged)
    Q_PROPERTY(QColor barColor READ barColor NOTIFY stateChanged)
    Q_PROPERTY(QList<qreal> barHeights READ barHeights NOTIFY barsChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY stateChanged)
    Q_PROPERTY(bool reduceTransparency READ reduceTransparency NOTIFY stateChanged)
    Q_PROPERTY(bool increasedContrast READ increasedContrast NOTIFY stateChanged)
    Q_PROPERTY(double surfaceOpacity READ surfaceOpacity NOTIFY stateChanged)
    Q_PROPERTY(double textOpacity READ textOpacity NOTIFY stateChanged)
    Q_PROPERTY(double dotOpacity READ dotOpacity NOTIFY frameChanged)
    Q_PROPERTY(double washOffset READ washOffset NOTIFY frameChanged)

public:
    BubbleViewModel(AppState &appState, const LanguageConfigurationCache &languages,
                    AccessibilityPreferences &accessibility, Clock &clock, QObject *parent = nullptr);
    ~BubbleViewModel() override;

    QString fontFamily() const;

    bool isLive() const;
    bool isTerminal() const;
    bool isProcessing() const;
    bool isError() const;
    bool isCommand() const;
    bool showsMessageCard() const;
    QColor accent() const;
    // The pale colour of the progress wash: gold for a command, the accent's wash otherwise.
    QColor accentLight() const;
    QString badgeLabel() const;
    bool showsShiftGlyph() const;
    // The hints beside the capsule, only while live and without a message; empty when none.
    QString leftHintKey() const;
    QString leftHintTitle() const;
    QString rightHintKey() const;
    QString rightHintTitle() const;
    QString processingText() const;
    QString messageText() const;
    QString statusText() const;
    // The card's dot and tint: the error colour for an error, else the accent.
    QColor messageTint() const;
    QStringList suggestions() const;
    QString trySayingText() const;
    QColor barColor() const;
    QList<qreal> barHeights() const;
    bool reduceMotion() const;
    bool reduceTransparency() const;
    bool increasedContrast() const;
    // Dark surfaces: nearly opaque with reduce transparency or increased contrast.
    double surfaceOpacity() const;
    // White text: stronger with increased contrast.
    double textOpacity() const;
    double dotOpacity() const;
    double washOffset() const;

    // Whether the processing animation is ticking (processing, motion allowed).
    bool isAnimating() const { return m_frameTimer != 0; }

Q_SIGNALS:
    void stateChanged();
    void barsChanged();
    void frameChanged();

private:
    void onStateChanged();
    void updateFrameTimer();
    void scheduleFrame();
    double seconds() const;
    std::optional<BubbleSideHint> shownHint(std::optional<BubbleSideHint> hint) const;
    QString hintKey(std::optional<BubbleSideHint> hint) const;
    QString hintTitle(std::optional<BubbleSideHint> hint) const;

    AppState &m_appState;
    const LanguageConfigurationCache &m_languages;
    AccessibilityPreferences &m_accessibility;
    Clock &m_clock;
    std::uint64_t m_frameTimer = 0;
};

} // namespace Velmo
