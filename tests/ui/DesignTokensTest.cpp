/*
 * Checks the design tokens: the fixed palette colours and their aliases, the colour and fill of
 * each status tone, the ink colours that track the application's text colour, the shadow and
 * motion values, and that QML reads them through the Tokens singleton. Colours are compared as
 * ARGB hex strings from rgba(), so the alpha is part of every check and a failure prints readable
 * text.
 */
#include "ui/DesignTokens.h"
#include "ui/Elevation.h"
#include "ui/Motion.h"
#include "ui/Palette.h"
#include "ui/StatusTone.h"

#include <QGuiApplication>
#include <QPalette>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QSignalSpy>
#include <gtest/gtest.h>

// Links the statically built Velmo.Ui QML module into the test binary so that the "import
// Velmo.Ui" in the last test resolves.
Q_IMPORT_QML_PLUGIN(Velmo_UiPlugin)

using namespace Velmo;

namespace {

// Sets the application's text colour for one test and puts the old palette back after.
struct InkFixture : ::testing::Test {
    // Captured when the fixture is built, before the test body changes anything, so the destructor
    // can restore the palette the test started with.
    QPalette saved = QGuiApplication::palette();
    void useInk(const QColor &ink)
    {
        // Starts from the saved palette, so only WindowText differs from it and the colours set by
        // earlier useInk calls do not carry over.
        QPalette palette = saved;
        palette.setColor(QPalette::WindowText, ink);
        QGuiApplication::setPalette(palette);
    }
    // Restores the saved palette so that later tests see the original ink again.
    ~InkFixture() override { QGuiApplication::setPalette(saved); }
};

QString rgba(const QColor &color)
{
    // Each channel is rounded to 8 bits, so two colours built in different ways compare equal when
    // they agree to 8 bits.
    return color.name(QColor::HexArgb);
}

} // namespace

TEST(Palette, FixedColoursAreTheirSrgbValuesAtFullOpacity)
{
    const struct {
        const char *name;
        QColor color;
        const char *hex;
    } cases[] = {
        {"accent", Palette::accent(), "#ff2e7d6e"},
        {"accentWash", Palette::accentWash(), "#ffe8f5f1"},
        {"gold", Palette::gold(), "#fff2b705"},
        {"goldWash", Palette::goldWash(), "#fffef8e1"},
        {"danger", Palette::danger(), "#ffbf382b"},
        {"bubbleDictationAccent", Palette::bubbleDictationAccent(), "#ff3a9a88"},
        {"bubbleCommandAccent", Palette::bubbleCommandAccent(), "#fff5c842"},
        {"bubbleSurface", Palette::bubbleSurface(), "#ff131411"},
        {"bubbleCardSurface", Palette::bubbleCardSurface(), "#ff181815"},
        {"bubbleError", Palette::bubbleError(), "#fff2523d"},
    };
    // The case name is streamed into the failure message to say which colour differs.
    for (const auto &c : cases)
        EXPECT_EQ(rgba(c.color), c.hex) << c.name;
    // The aliases are the colours they name.
    EXPECT_EQ(Palette::success(), Palette::accent());
    // These use QColor equality, so each alias must match its colour exactly and not just at 8
    // bits.
    EXPECT_EQ(Palette::toneInfo(), Palette::accent());
    EXPECT_EQ(Palette::toneError(), Palette::danger());
    EXPECT_EQ(Palette::tonePremium(), Palette::gold());
}

TEST(StatusTone, ColourAndFillOfEveryTone)
{
    using K = StatusTone::Kind;
    // Has an alpha of 0.5, so the custom case below checks that the fill scales the existing alpha
    // rather than replacing it.
    const QColor translucentRed = QColor::fromRgbF(1, 0, 0, 0.5f);
    const struct {
        StatusTone tone;
        QColor color;
        QColor fill;
    } cases[] = {
        {K::success, Palette::accent(), Palette::withOpacity(Palette::accent(), 0.08)},
        {K::info, Palette::accent(), Palette::withOpacity(Palette::accent(), 0.08)},
        {K::warning, Palette::toneWarning(), Palette::withOpacity(Palette::toneWarning(), 0.08)},
        {K::error, Palette::danger(), Palette::withOpacity(Palette::danger(), 0.08)},
        {K::premium, Palette::gold(), Palette::withOpacity(Palette::gold(), 0.08)},
        // Neutral's fill is the subtle fill (ink at 0.05), not its colour at 0.08.
        {K::neutral, Palette::secondaryInk(), Palette::subtleFill()},
        // A custom colour that is already translucent keeps that in its fill: 0.5 * 0.08.
        {StatusTone::custom(translucentRed), translucentRed, QColor::fromRgbF(1, 0, 0, 0.04f)},
    };
    for (const auto &c : cases) {
        // The kind is cast to int only so the failing case can be printed.
        EXPECT_EQ(rgba(c.tone.color()), rgba(c.color)) << int(c.tone.kind());
        EXPECT_EQ(rgba(c.tone.fill()), rgba(c.fill)) << int(c.tone.kind());
    }
    // The tolerance of 0.005 covers the 8-bit alpha step of 1/255, about 0.004.
    EXPECT_NEAR(Palette::subtleFill().alphaF(), 0.05, 0.005);
    EXPECT_NEAR(Palette::secondaryInk().alphaF(), 0.55, 0.005);
}

TEST_F(InkFixture, InkColoursFollowTheDesktopsTextColourAndFixedOnesDoNot)
{
    // Created before the palette changes, so the spy can see the inkChanged that follows the
    // change.
    DesignTokens tokens;
    QSignalSpy inkChanged(&tokens, &DesignTokens::inkChanged);
    const QColor accentBefore = Palette::accent();

    useInk(Qt::white); // a dark appearance
    // At least one emission is required rather than exactly one, since a single palette change may
    // notify more than once.
    EXPECT_GE(inkChanged.count(), 1);
    const struct {
        QColor color;
        double opacity;
    } inks[] = {{Palette::secondaryInk(), 0.55}, {Palette::subtleFill(), 0.05}, {Palette::faintFill(), 0.04},
                {Palette::hairline(), 0.06}, {StatusTone(StatusTone::Kind::neutral).color(), 0.55}};
    for (const auto &ink : inks) {
        // rgb() drops the alpha, so the ink's hue is compared here and its opacity is checked
        // separately on the next line.
        EXPECT_EQ(ink.color.rgb(), QColor(Qt::white).rgb());
        EXPECT_NEAR(ink.color.alphaF(), ink.opacity, 0.005);
    }
    EXPECT_EQ(tokens.secondaryInk().rgb(), QColor(Qt::white).rgb());

    useInk(Qt::black);
    EXPECT_EQ(Palette::hairline().rgb(), QColor(Qt::black).rgb());
    // The fixed colours do not follow the ink: the accent is still the colour captured before the
    // white ink was set.
    EXPECT_EQ(Palette::accent(), accentBefore);
    // The card shadow stays black at 0.04 whatever the ink is, even after the ink has been changed
    // twice.
    EXPECT_EQ(rgba(Elevation::card().color), rgba(QColor::fromRgbF(0, 0, 0, 0.04f)));
}

TEST(Elevation, ShadowsAreBlackWithTheirRadiusAndOffset)
{
    const struct {
        const ShadowToken &token;
        double opacity, radius, y;
    } cases[] = {{Elevation::card(), 0.04, 14, 5}, {Elevation::cardContact(), 0.02, 3, 1}, {Elevation::keycap(), 0.06, 1, 1}};
    for (const auto &c : cases) {
        EXPECT_EQ(c.token.color.rgb(), QColor(Qt::black).rgb());
        // The colour must be pure black by rgb(), and only its alpha carries each shadow's
        // strength.
        EXPECT_NEAR(c.token.color.alphaF(), c.opacity, 0.003);
        EXPECT_EQ(c.token.radius, c.radius);
        // All three shadows fall straight down, with no horizontal offset.
        EXPECT_EQ(c.token.x, 0);
        EXPECT_EQ(c.token.y, c.y);
    }
}

TEST(Motion, CurvesAndHowQmlPlaysThem)
{
    // playDuration is in seconds: quick's 0.2 is read in QML as a 200 ms duration in the last
    // test.
    EXPECT_EQ(Motion::quick().playDuration(), 0.2);
    EXPECT_EQ(Motion::step().playDuration(), 0.35);
    EXPECT_EQ(Motion::page().playDuration(), 0.55);
    EXPECT_EQ(Motion::bounce().response, 0.4);
    // An overshoot of zero means quick is a plain ease, unlike the springs below.
    EXPECT_EQ(Motion::quick().overshoot(), 0);
    // The less damped spring overshoots more; neither is a plain ease.
    EXPECT_GT(Motion::bounce().overshoot(), Motion::page().overshoot());
    EXPECT_GT(Motion::page().overshoot(), 0);
}

TEST(DesignTokens, QmlReadsTheTokensThroughTheSingleton)
{
    QQmlEngine engine;
    // The module's QML files are looked up under this resource path.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    // An empty URL is passed because the inline component has no file of its own to resolve
    // relative imports against.
    component.setData(R"(
        import QtQuick
        import Velmo.Ui
        QtObject {
            property color accent: Tokens.accent
            property color errorFill: Tokens.toneFill(Tokens.Error)
            property color customColor: Tokens.toneColor(Tokens.Custom, "#80ff0000")
            property int quickMs: Tokens.quick.duration
            property real cardRadius: Tokens.cardShadow.radius
        })",
                      QUrl());
    // create() gives back null when the component has errors, so the assertion prints
    // errorString(). The unique_ptr deletes the object when the test ends.
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    EXPECT_EQ(object->property("accent").value<QColor>(), Palette::accent());
    EXPECT_EQ(rgba(object->property("errorFill").value<QColor>()),
              rgba(StatusTone(StatusTone::Kind::error).fill()));
    // A custom tone hands back the colour exactly as given, alpha included.
    EXPECT_EQ(rgba(object->property("customColor").value<QColor>()), "#80ff0000");
    EXPECT_EQ(object->property("quickMs").toInt(), 200);
    EXPECT_EQ(object->property("cardRadius").toDouble(), 14);
}
