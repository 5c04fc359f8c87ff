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
    {"light on white", QColor("#ffffff"), QColor("#1d1d1f"), false},
    {"dark", QColor("#232323"), QColor("#f2f2f2"), false},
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

    // What text in `hue` is drawn on: the window, a faint fill of the ink, the hue's wash.
    static std::vector<std::pair<const char *, QColor>> surfacesFor(const QColor &hue, const QColor &window)
    {
        return {{"window", window},
                {"ink fill", TextContrast::composite(Palette::withOpacity(Palette::primaryInk(), 0.06), window)},
                {"own wash", TextContrast::composite(Palette::withOpacity(hue, 0.14), window)}};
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
            {"ink fill", TextContrast::composite(Palette::withOpacity(Palette::primaryInk(), 0.06), appearance.window)}};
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

TEST_F(ContrastFixture, ReadableColoursChangeOnlyWhereTheyWouldNotRead)
{
    use(contrastAppearances[0]);
    // The white label on the accent reads; accent text on its wash needs a darker accent.
    EXPECT_EQ(Palette::inkOn(Palette::accent()), QColor(Qt::white));
    EXPECT_LT(Palette::textInk(Palette::accent()).lightnessF(), Palette::accent().lightnessF());
    // Text at full ink is left as it is.
    EXPECT_EQ(Palette::readableTextOpacity(1.0), 1.0);

    use(contrastAppearances[2]);
    // Gold reads on a dark window as it is.
    EXPECT_EQ(Palette::textInk(Palette::gold()).rgb(), Palette::gold().rgb());
    EXPECT_NE(Palette::inkOn(Palette::gold()), QColor(Qt::white)) << "white on gold never reads";
}
