/*
 * Tests the bubble's view model and the pure helpers in BubbleVisuals it draws on: bar heights
 * from frequency bands, the processing dot's pulse and the wash band's sweep, badge labels, what
 * each voice mode shows, accent colours, accessibility opacities and the processing animation's
 * ticking. The fixture inherits the shared bubble inputs (state, language store, accessibility)
 * and owns a manual clock, so each test drives the model only by setting state and advancing time
 * by hand. Signal spies check which of stateChanged, barsChanged and frameChanged a change emits.
 */
#include "bubble/BubbleViewModel.h"
#include "bubble/BubbleVisuals.h"

#include "bubble/BubbleInputs.h"
#include "support/ManualClock.h"
#include "ui/Palette.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

struct BubbleViewModelFixture : ::testing::Test, BubbleInputs {
    // Time moves only when a test calls advanceSeconds, so frame counts and animation phases are
    // exact.
    ManualClock clock;
    std::unique_ptr<BubbleViewModel> model;

    // Each test starts with a model built from the store as BubbleInputs left it.
    BubbleViewModelFixture() { make(); }

    // A catalogue whose English label is five letters and which has a language of five flags.
    void useCatalogueWithLongLabels()
    {
        auto configuration = LanguageConfigurationCache::builtInConfiguration();
        for (auto &option : configuration.languages) {
            if (option.id == "en")
                option.shortLabel = QStringLiteral("ENGLI");
        }
        // Copying an existing option gives the new language every other field already filled.
        OutputLanguageOption flags = configuration.languages.last();
        flags.id = QStringLiteral("x-flags");
        // Five flags: ten code points, but five graphemes, which is what the badge's cut counts.
        flags.shortLabel = QStringLiteral("🇬🇧🇺🇸🇫🇷🇩🇪🇪🇸");
        configuration.languages.append(flags);
        // Both the version and the data go into the store so that the reload picks up the edited
        // catalogue.
        store.set(LanguageConfigurationCache::versionKey, configuration.version);
        store.set(LanguageConfigurationCache::configurationKey, configuration.toJsonData());
        make();
    }

    void make()
    {
        // The old model, which was handed *languages, is gone before the languages are reloaded.
        model.reset();
        reloadLanguages();
        model = std::make_unique<BubbleViewModel>(state, *languages, accessibility, clock);
    }

    void listen(InteractionType type = InteractionType::dictation)
    {
        // The interaction type is set before the mode that makes the bubble live.
        state.setInteractionType(type);
        state.setCurrentMode(VoiceMode::listening);
    }
};

QString rgba(const QColor &color)
{
    // The #AARRGGBB name compares the alpha that withOpacity sets, at eight-bit precision.
    return color.name(QColor::HexArgb);
}

} // namespace

// Heights run from 4 at band 0 to 22 at band 1: band 0.5 gives 4 + 0.5 × 18 = 13; bands are held
// to 0…1, so -1 and -inf rest at 4, 2 and inf top out at 22, and NaN rests at 4.
TEST(BubbleVisuals, BarHeightsForBandValuesAndCounts)
{
    // NaN and the infinities check that no band value can give a height outside 4…22.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float band;
        double height;
    } values[] = {{0, 4}, {0.5f, 13}, {1, 22}, {-1, 4}, {2, 22}, {nan, 4}, {inf, 22}, {-inf, 4}};
    for (const auto &v : values)
        EXPECT_EQ(BubbleVisuals::barHeight(QList<float>(10, v.band), 3, true, false), v.height) << v.band;

    // Bars without a band stay flat; bands past the tenth are not drawn.
    const QList<float> three{1, 1, 1};
    // Three bands fill bars 0 to 2; the seven bars without a band rest at 4.
    EXPECT_EQ(BubbleVisuals::barHeights(three, true, false), (QList<qreal>{22, 22, 22, 4, 4, 4, 4, 4, 4, 4}));
    const QList<float> twelve(12, 1);
    // Twelve bands still give ten bars.
    EXPECT_EQ(BubbleVisuals::barHeights(twelve, true, false), QList<qreal>(10, 22));
    EXPECT_EQ(BubbleVisuals::barHeights({}, true, false), QList<qreal>(10, 4));
    // Not live, or terminal: flat whatever the bands say.
    EXPECT_EQ(BubbleVisuals::barHeights(twelve, false, false), QList<qreal>(10, 4));
    EXPECT_EQ(BubbleVisuals::barHeights(twelve, true, true), QList<qreal>(10, 4));
}

// The dot pulses as 0.75 + 0.2 × sin over a 1.6 s period: 0.4 s is a quarter period (0.95), 1.2 s
// three quarters (0.55); the wash moves linearly from -0.46 to 1.0 over 1.9 s.
TEST(BubbleVisuals, DotAndWashFollowTheClock)
{
    // sin peaks a quarter period in, troughs at three quarters.
    EXPECT_NEAR(BubbleVisuals::processingDotOpacity(0.4, false), 0.95, 1e-9);
    EXPECT_NEAR(BubbleVisuals::processingDotOpacity(1.2, false), 0.55, 1e-9);
    EXPECT_NEAR(BubbleVisuals::processingDotOpacity(0, false), 0.75, 1e-9);
    // With reduced motion the dot holds a steady 0.86 whatever the time.
    EXPECT_EQ(BubbleVisuals::processingDotOpacity(0.4, true), 0.86);
    // The band starts just outside the left edge, is half-way at half the period and
    // leaves past the right edge.
    EXPECT_NEAR(BubbleVisuals::washOffset(0), -0.46, 1e-9);
    // Half-way: (-0.46 + 1.0) / 2 = 0.27.
    EXPECT_NEAR(BubbleVisuals::washOffset(0.95), 0.27, 1e-9);
    EXPECT_NEAR(BubbleVisuals::washOffset(1.9 - 1e-9), 1.0, 1e-6);
    // One full period later the wash repeats its half-way offset.
    EXPECT_NEAR(BubbleVisuals::washOffset(1.9 + 0.95), 0.27, 1e-9);
}

TEST_F(BubbleViewModelFixture, BadgeLabels)
{
    // Rebuilds the model first, so the cases below see the five-letter English label and the flags
    // language.
    useCatalogueWithLongLabels();
    const struct {
        InteractionType type;
        const char *language;
        QString label;
    } cases[] = {
        {InteractionType::dictation, "auto", "AUTO"},
        {InteractionType::dictation, "zh-Hans", "简中"},
        {InteractionType::dictation, "en", "ENGL"},           // 5 graphemes -> 4
        {InteractionType::dictation, "x-flags", "🇬🇧🇺🇸🇫🇷🇩🇪"}, // a flag is one grapheme
        {InteractionType::dictation, "tlh", "TLH"},           // no option: the built-in label
        {InteractionType::command, "en", "Edit"},
    };
    for (const auto &c : cases) {
        state.setInteractionType(c.type);
        // Each case sets both type and language, so no case depends on the one before it.
        state.setSessionOutputLanguage({QString::fromUtf8(c.language)});
        EXPECT_EQ(model->badgeLabel(), c.label) << c.language;
    }
}

TEST_F(BubbleViewModelFixture, WhatEachModeShows)
{
    // Every hint and message is set once up front; only the mode then decides what shows.
    state.setBubbleLeftHint(BubbleSideHint::escStop);
    state.setBubbleRightHint(BubbleSideHint::shiftSwitchLanguage);
    state.setErrorMessage(QStringLiteral("Voice service is unavailable."));
    state.setInfoMessage(QStringLiteral("Nothing to change."));
    state.setInfoSuggestions({"make it shorter", "translate to English"});
    // Bands at 0.5 give 13-pixel bars whenever the mode is live.
    state.setFrequencyBands(QList<float>(10, 0.5f));

    const struct {
        VoiceMode mode;
        bool live, terminal, hints, card;
        double bar;
    } cases[] = {
        {VoiceMode::idle, false, false, false, false, 4},
        {VoiceMode::connecting, true, false, true, false, 13},
        {VoiceMode::listening, true, false, true, false, 13},
        {VoiceMode::processing, false, false, false, false, 4},
        {VoiceMode::info, false, true, false, true, 4},
        {VoiceMode::error, false, true, false, true, 4},
    };
    for (const auto &c : cases) {
        state.setCurrentMode(c.mode);
        // The mode's number tags each failure message.
        const int mode = int(c.mode);
        EXPECT_EQ(model->isLive(), c.live) << mode;
        EXPECT_EQ(model->isTerminal(), c.terminal) << mode;
        EXPECT_EQ(model->showsMessageCard(), c.card) << mode;
        EXPECT_EQ(model->leftHintKey(), c.hints ? "Esc" : "") << mode;
        EXPECT_EQ(model->leftHintTitle(), c.hints ? "Stop" : "") << mode;
        EXPECT_EQ(model->rightHintKey(), c.hints ? "Shift" : "") << mode;
        EXPECT_EQ(model->rightHintTitle(), c.hints ? "Language" : "") << mode;
        EXPECT_EQ(model->barHeights(), QList<qreal>(10, c.bar)) << mode;
    }

    state.setCurrentMode(VoiceMode::info);
    EXPECT_EQ(model->messageText(), "Nothing to change.");
    EXPECT_EQ(model->suggestions(), (QStringList{"make it shorter", "translate to English"}));
    EXPECT_EQ(model->messageTint(), Palette::bubbleDictationAccent());
    // Info tints the bars with the dictation accent at 0.56; error uses the error colour at 0.92.
    EXPECT_EQ(rgba(model->barColor()), rgba(Palette::withOpacity(Palette::bubbleDictationAccent(), 0.56)));
    state.setCurrentMode(VoiceMode::error);
    EXPECT_EQ(model->messageText(), "Voice service is unavailable.");
    EXPECT_TRUE(model->suggestions().isEmpty());
    EXPECT_EQ(model->messageTint(), Palette::bubbleError());
    EXPECT_EQ(rgba(model->barColor()), rgba(Palette::withOpacity(Palette::bubbleError(), 0.92)));

    // A terminal mode without its message shows no card.
    state.setErrorMessage(std::nullopt);
    EXPECT_FALSE(model->showsMessageCard());
    EXPECT_EQ(model->messageText(), "");
    state.setCurrentMode(VoiceMode::info);
    state.setInfoMessage(std::nullopt);
    EXPECT_FALSE(model->showsMessageCard());
}

TEST_F(BubbleViewModelFixture, AccentAndShiftGlyphFollowTheInteraction)
{
    listen();
    EXPECT_EQ(model->accent(), Palette::bubbleDictationAccent());
    EXPECT_EQ(model->accentLight(), Palette::accentWash());
    // The Shift hint on the right says it already; the glyph shows once the hint is gone.
    state.setBubbleRightHint(BubbleSideHint::shiftSwitchLanguage);
    EXPECT_FALSE(model->showsShiftGlyph());
    state.setBubbleRightHint(BubbleSideHint::escStop);
    EXPECT_TRUE(model->showsShiftGlyph());
    state.setBubbleRightHint(std::nullopt);
    EXPECT_TRUE(model->showsShiftGlyph());
    state.setCurrentMode(VoiceMode::processing);
    // Processing is not live, so the glyph goes.
    EXPECT_FALSE(model->showsShiftGlyph());

    listen(InteractionType::command);
    EXPECT_EQ(model->accent(), Palette::bubbleCommandAccent());
    EXPECT_EQ(model->accentLight(), Palette::goldWash());
    // In command the glyph stays hidden even with no right hint, which is still unset from above.
    EXPECT_FALSE(model->showsShiftGlyph());
}

TEST_F(BubbleViewModelFixture, AccessibilitySettingsChooseOpacities)
{
    const struct {
        AccessibilitySettings settings;
        double surface, text;
    } cases[] = {
        {{}, 0.97, 0.95},
        {{.reduceTransparency = true}, 0.99, 0.95},
        {{.increasedContrast = true}, 0.99, 0.98},
        {{.reduceMotion = true}, 0.97, 0.95},
    };
    // Spies on stateChanged across all four settings changes.
    QSignalSpy changed(model.get(), &BubbleViewModel::stateChanged);
    for (const auto &c : cases) {
        accessibility.set(c.settings);
        EXPECT_EQ(model->surfaceOpacity(), c.surface);
        EXPECT_EQ(model->textOpacity(), c.text);
        EXPECT_EQ(model->reduceMotion(), c.settings.reduceMotion);
    }
    // Four sets, three signals: the first case repeats the starting settings and so emits nothing.
    EXPECT_EQ(changed.count(), 3);
}

TEST_F(BubbleViewModelFixture, TheProcessingAnimationTicksAtThirtyHertzOnlyWhileItShows)
{
    listen();
    // Listening draws no animation frames.
    EXPECT_FALSE(model->isAnimating());
    QSignalSpy frames(model.get(), &BubbleViewModel::frameChanged);
    state.setCurrentMode(VoiceMode::processing);
    EXPECT_TRUE(model->isAnimating());
    clock.advanceSeconds(1.0);
    // 29 to 31 allows for where the 30 Hz ticks fall within the second.
    EXPECT_GE(frames.count(), 29);
    EXPECT_LE(frames.count(), 31);
    const double before = model->washOffset();
    clock.advanceSeconds(0.5);
    // Half a second on, the wash has moved, so frames follow the clock.
    EXPECT_NE(model->washOffset(), before);

    // Reduce motion: a steady dot and no band, and nothing ticks.
    accessibility.set({.reduceMotion = true});
    EXPECT_FALSE(model->isAnimating());
    // The steady dot and a wash parked at its start, washOffset(0), left of the edge.
    EXPECT_EQ(model->dotOpacity(), 0.86);
    EXPECT_EQ(model->washOffset(), -0.46);
    accessibility.set({});
    EXPECT_TRUE(model->isAnimating());

    state.setCurrentMode(VoiceMode::info);
    EXPECT_FALSE(model->isAnimating());
    // Leaving processing cancels the tick timer as well as stopping the frames.
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(BubbleViewModelFixture, NewBandsRedrawOnlyTheBars)
{
    listen();
    // Counts bar redraws and full state changes separately.
    QSignalSpy bars(model.get(), &BubbleViewModel::barsChanged);
    QSignalSpy stateSpy(model.get(), &BubbleViewModel::stateChanged);
    state.setFrequencyBands(QList<float>(10, 1));
    EXPECT_EQ(bars.count(), 1);
    // Bands arrive 30 times a second while listening; they touch only the bars, never the rest of
    // the bubble.
    EXPECT_EQ(stateSpy.count(), 0);
    // Band 1 gives the full 22-pixel height.
    EXPECT_EQ(model->barHeights(), QList<qreal>(10, 22));
}
