// Every colour text is drawn in reads at 4.5:1 against every surface it is drawn on: the
// window (cards and sheets), a faint fill of the ink (rows, selected tiles) and the wash of
// its own tone (chips, badges, banners), in the light and the dark appearance and with
// increased contrast; and a label on a filled button or badge reads against the fill.
#include "ui/Palette.h"
#include "ui/TextContrast.h"
#include "ui/kit/Kit.h"

#include "platform/InMemoryAccessibilityPreferences.h"

#include <QGuiApplication>
#include <QPalette>
#include <gtest/gtest.h>

#include <functional>

using namespace Velmo;

namespace {

struct ContrastAppearance {
    const char *name;
    QColor window;
    QColor ink;
    bool increasedContrast;
};

const ContrastAppearance contrastAppearances[] = {
    {"light", QColor("#f6f6f4"), QColor("#1d1d1f"), false},
    {"light, Qt's own", QColor("#efefef"), QColor("#000000"), false},
    {"light on white", QColor("#ffffff"), QColor("#1d1d1f"), false},
    {"dark", QColor("#232323"), QColor("#f2f2f2"), false},
    {"dark, bluish", QColor("#2b2d30"), QColor("#e8e8e8"), false},
    {"black", QColor("#000000"), QColor("#ffffff"), false},
    {"light, increased contrast", QColor("#f6f6f4"), QColor("#1d1d1f"), true},
    {"dark, increased contrast", QColor("#232323"), QColor("#f2f2f2"), true},
};

struct ContrastFixture : ::testing::Test {
    QPalette saved = QGuiApplication::palette();
    InMemoryAccessibilityPreferences preferences;
    Kit kit;

    ContrastFixture() { kit.setAccessibilityPreferences(&preferences); }
    ~ContrastFixture() override { QGuiApplication::setPalette(saved); }

    void use(const ContrastAppearance &appearance)
    {
        QPalette palette = saved;
        palette.setColor(QPalette::Window, appearance.window);
        palette.setColor(QPalette::WindowText, appearance.ink);
        QGuiApplication::setPalette(palette);
        preferences.set({.increasedContrast = appearance.increasedContrast});
    }

    // `opacity` of `color` laid over `surface`.
    static QColor over(const QColor &surface, const QColor &color, double opacity)
    {
        return TextContrast::composite(Palette::withOpacity(color, opacity), surface);
    }

    // What text in `hue` is drawn on: the window, a card, a faint fill of the ink on it,
    // the hue's wash on the card and on that fill.
    static std::vector<std::pair<const char *, QColor>> surfacesFor(const QColor &hue, const QColor &window)
    {
        const QColor card = Palette::cardSurface();
        const QColor inkFill = over(card, Palette::primaryInk(), 0.06);
        return {{"window", window},
                {"card", card},
                {"ink fill", inkFill},
                {"own wash", over(card, hue, 0.14)},
                {"own wash on ink fill", over(inkFill, hue, 0.14)}};
    }
};

} // namespace

TEST(TextContrast, RatiosAreTheWcagOnes)
{
    EXPECT_NEAR(TextContrast::ratio(Qt::black, Qt::white), 21.0, 0.01);
    EXPECT_NEAR(TextContrast::ratio(Qt::white, Qt::white), 1.0, 0.001);
    // The gold on white that was unreadable, and the accent that was just enough.
    EXPECT_NEAR(TextContrast::ratio(Palette::gold(), Qt::white), 1.82, 0.01);
    EXPECT_NEAR(TextContrast::ratio(Palette::accent(), Qt::white), 4.92, 0.01);
    // A translucent colour counts as laid over the background.
    EXPECT_NEAR(TextContrast::ratio(QColor::fromRgbF(0, 0, 0, 0.5f), Qt::white),
                TextContrast::ratio(QColor(0x80, 0x80, 0x80), Qt::white), 0.05);
}

TEST(TextContrast, AReadableInkKeepsItsHueAndMovesAwayFromTheSurface)
{
    const QColor onLight = TextContrast::readableInk(Palette::gold(), Qt::white);
    EXPECT_GE(TextContrast::ratio(onLight, Qt::white), 4.5);
    EXPECT_LT(onLight.lightnessF(), Palette::gold().lightnessF());
    EXPECT_NEAR(onLight.hslHueF(), Palette::gold().hslHueF(), 0.02);

    const QColor onDark = TextContrast::readableInk(Palette::danger(), QColor("#232323"));
    EXPECT_GE(TextContrast::ratio(onDark, QColor("#232323")), 4.5);
    EXPECT_GT(onDark.lightnessF(), Palette::danger().lightnessF());
    EXPECT_NEAR(onDark.hslHueF(), Palette::danger().hslHueF(), 0.02);

    // A colour that already reads is kept.
    EXPECT_EQ(TextContrast::readableInk(Palette::accent(), Qt::white).rgb(), Palette::accent().rgb());
}

TEST_F(ContrastFixture, EveryTextToneReadsOnEverySurfaceItIsDrawnOn)
{
    const std::pair<const char *, QColor> tones[] = {
        {"accent", Palette::accent()},       {"gold", Palette::gold()},
        {"danger", Palette::danger()},       {"warning", Palette::toneWarning()},
        {"command lesson", Palette::gold()},
    };
    // Every opacity the views give primary-ink text.
    const double textOpacities[] = {0.4, 0.55, 0.68, 0.75, 0.78, 0.8, 0.82, 0.84, 0.85, 0.86, 1.0};

    for (const ContrastAppearance &appearance : contrastAppearances) {
        SCOPED_TRACE(appearance.name);
        use(appearance);
        for (const auto &[toneName, hue] : tones) {
            const QColor text = Palette::textInk(hue);
            for (const auto &[surfaceName, surface] : surfacesFor(hue, appearance.window))
                EXPECT_GE(TextContrast::ratio(text, surface), 4.5) << toneName << " text on " << surfaceName;
            // A label on the tone's fill (buttons, prominent badges).
            const QColor fill = TextContrast::composite(hue, appearance.window);
            EXPECT_GE(TextContrast::ratio(Palette::inkOn(hue), fill), 4.5) << "label on " << toneName;
        }
        // Ink text lies on the window or on a faint fill of the ink.
        const std::pair<const char *, QColor> inkSurfaces[] = {
            {"window", appearance.window},
            {"card", Palette::cardSurface()},
            {"ink fill", over(Palette::cardSurface(), Palette::primaryInk(), 0.06)}};
        for (const auto &[surfaceName, surface] : inkSurfaces) {
            EXPECT_GE(TextContrast::ratio(Palette::secondaryText(), surface), 4.5) << "secondary text on " << surfaceName;
            for (const double opacity : textOpacities) {
                const double drawn = kit.inkOpacity(Palette::readableTextOpacity(opacity));
                EXPECT_GE(TextContrast::ratio(Palette::withOpacity(Palette::primaryInk(), drawn), surface), 4.5)
                    << "ink at " << opacity << " on " << surfaceName;
            }
        }
    }
}

// The pairs a reader measured on the screens, each as the views draw it: the text or
// symbol colour the view takes from the tokens over the layers beneath it.
TEST_F(ContrastFixture, EveryTextAndSymbolOfTheWindowsReadsOnWhatItIsDrawnOn)
{
    struct Pair {
        const char *what;
        std::function<QColor()> ink;
        std::function<QColor()> surface;
        double minimum;
    };
    const auto card = [] { return Palette::cardSurface(); };
    const auto ink = [] { return Palette::primaryInk(); };
    const auto accentText = [] { return Palette::textInk(Palette::accent()); };
    const Pair pairs[] = {
        {"language chip mark (AUTO, EN) on its wash, on a card", accentText,
         [&] { return over(over(card(), Palette::accent(), 0.10), Palette::accent(), 0.14); }, 4.5},
        {"Manage…, Change… on a card", accentText, card, 4.5},
        {"Manage… on a row's fill", accentText, [&] { return over(card(), ink(), 0.06); }, 4.5},
        {"Granted badge", accentText,
         [&] { return over(over(card(), Palette::accent(), 0.045), Palette::accent(), 0.08); }, 4.5},
        {"Recommended chip on a selected preset", accentText,
         [&] { return over(over(card(), Palette::accent(), 0.08), Palette::accent(), 0.10); }, 4.5},
        {"Check your inbox on its pill", accentText, [&] { return over(Palette::windowSurface(), Palette::accent(), 0.08); }, 4.5},
        {"Retry on an error banner in a section",
         [] { return Palette::textInk(Palette::textInk(Palette::danger())); },
         [&] { return over(over(card(), ink(), 0.04), Palette::danger(), 0.08); }, 4.5},
        {"an error line", [] { return Palette::textInk(Palette::danger()); }, [] { return Palette::windowSurface(); }, 4.5},
        {"unselected segment (Pointer) on its track",
         [&] { return Palette::withOpacity(ink(), Palette::readableTextOpacity(0.72)); },
         [&] { return over(card(), ink(), 0.06); }, 4.5},
        {"placeholder in a field", [] { return Palette::placeholderText(); }, [&] { return over(card(), ink(), 0.05); }, 4.5},
        {"accent symbol on a card", [] { return Palette::iconInk(Palette::accent()); }, card, 3.0},
        {"accent symbol on its bubble", [] { return Palette::iconInk(Palette::accent()); },
         [&] { return over(card(), Palette::accent(), 0.1); }, 3.0},
        {"warning symbol on a card", [] { return Palette::iconInk(Palette::toneWarning()); }, card, 3.0},
    };
    for (const ContrastAppearance &appearance : contrastAppearances) {
        SCOPED_TRACE(appearance.name);
        use(appearance);
        for (const Pair &pair : pairs)
            EXPECT_GE(TextContrast::ratio(pair.ink(), pair.surface()), pair.minimum) << pair.what;
    }
}

TEST_F(ContrastFixture, ReadableColoursChangeOnlyWhereTheyWouldNotRead)
{
    use(contrastAppearances[0]);
    // The white label on the accent reads; accent text on its wash needs a darker accent.
    EXPECT_EQ(Palette::inkOn(Palette::accent()), QColor(Qt::white));
    EXPECT_LT(Palette::textInk(Palette::accent()).lightnessF(), Palette::accent().lightnessF());
    // Text at full ink is left as it is.
    EXPECT_EQ(Palette::readableTextOpacity(1.0), 1.0);

    use(contrastAppearances[3]); // dark
    // Gold keeps its hue on a dark window, only lighter, so its thin strokes read on its wash.
    EXPECT_NEAR(Palette::textInk(Palette::gold()).hslHueF(), Palette::gold().hslHueF(), 0.02);
    EXPECT_GE(Palette::textInk(Palette::gold()).lightnessF(), Palette::gold().lightnessF());
    EXPECT_NE(Palette::inkOn(Palette::gold()), QColor(Qt::white)) << "white on gold never reads";
}
