/*
 * Checks the rules behind the kit's components as plain functions, without building any QML: the
 * default icon of a notice banner and whether it alerts, the symbol lookup and drawing, button and
 * sheet rules, the permission row states, the keycap widths, looks and key groups for each hotkey
 * mode, the hotkey preset texts, the language cycle summary and the choice of font family. Most
 * tests are tables of inputs with expected results that a loop feeds to one function, and each
 * failure names its case.
 */
#include "ui/kit/HotkeyPresets.h"
#include "ui/kit/Keycaps.h"
#include "ui/kit/KitFonts.h"
#include "ui/kit/LanguageCycleSummary.h"
#include "ui/kit/StatusRules.h"
#include "ui/kit/SymbolImageProvider.h"
#include "ui/kit/Symbols.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace Velmo;
using StatusRules::PermissionRowState;

TEST(NoticeBanner, DefaultIconOfEachToneAndWhetherAScreenReaderAnnouncesIt)
{
    // The table covers every tone, custom included. Warning and error share one icon and are the
    // only tones that alert.
    const struct {
        StatusTone::Kind tone;
        const char *icon;
        bool alerts;
    } cases[] = {
        {StatusTone::Kind::success, "checkmark.circle.fill", false},
        {StatusTone::Kind::warning, "exclamationmark.triangle.fill", true},
        {StatusTone::Kind::error, "exclamationmark.triangle.fill", true},
        {StatusTone::Kind::premium, "sparkles", false},
        {StatusTone::Kind::neutral, "info.circle.fill", false},
        {StatusTone::Kind::info, "info.circle.fill", false},
        {StatusTone::Kind::custom, "info.circle.fill", false},
    };
    for (const auto &c : cases) {
        const QString icon = StatusRules::noticeBannerDefaultIcon(c.tone);
        EXPECT_EQ(icon, c.icon) << int(c.tone);
        // A default icon is useful only if the symbol set can draw it, so each one must resolve to
        // a source.
        EXPECT_FALSE(Symbols::source(icon).isEmpty()) << "the kit draws " << c.icon;
        EXPECT_EQ(StatusRules::noticeBannerAlerts(c.tone), c.alerts) << int(c.tone);
    }
}

TEST(Symbols, EveryNameHasItsDrawingAndUnknownNamesHaveNone)
{
    // Each listed name must map to a qrc URL. Prefixing ':' to the URL's path gives the Qt
    // resource path that QFile checks exists.
    for (const QString &name : Symbols::names()) {
        const QUrl source = Symbols::source(name);
        ASSERT_EQ(source.scheme(), "qrc") << name.toStdString();
        EXPECT_TRUE(QFile::exists(':' + source.path())) << name.toStdString();
    }
    // Every name in this list must resolve to a drawing.
    for (const char *needed : {"checkmark.circle.fill", "globe", "mic.fill", "cursorarrow.click", "lock.fill",
                               "xmark", "waveform", "keyboard", "sparkles"})
        EXPECT_FALSE(Symbols::source(needed).isEmpty()) << needed;
    // An unknown name yields an empty URL instead of a broken link.
    EXPECT_TRUE(Symbols::source("no.such.symbol").isEmpty());
}

TEST(Symbols, AreDrawnAtTheSizeAskedInOneColour)
{
    const QUrl source = SymbolImageProvider::source("checkmark.circle.fill", QColor("#802e7d6e"));
    // The URL is the provider's scheme, then the symbol name, then the colour as eight hex digits
    // of ARGB with no '#'.
    EXPECT_EQ(source.toString(), "image://velmo-symbol/checkmark.circle.fill/802e7d6e");
    // An unknown symbol gives no URL at all, whatever the colour.
    EXPECT_TRUE(SymbolImageProvider::source("no.such.symbol", Qt::red).isEmpty());

    SymbolImageProvider provider;
    QSize size;
    // The id has the same name/colour form as the URL path. The requested 36×36 is both drawn and
    // reported back through size.
    const QImage image = provider.requestImage("checkmark.circle.fill/ffff0000", &size, {36, 36});
    ASSERT_EQ(image.size(), QSize(36, 36));
    EXPECT_EQ(size, QSize(36, 36));
    // The circle is red where drawn, the check mark cut out of it and the corners clear.
    const QColor edge = image.pixelColor(3, 18);
    EXPECT_EQ(edge.alpha(), 255);
    EXPECT_EQ(edge.red(), 255);
    EXPECT_EQ(edge.green(), 0);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    // An unknown name and a colour that cannot be parsed both give a null image, not an empty
    // picture.
    EXPECT_TRUE(provider.requestImage("no.such.symbol/ffff0000", &size, {36, 36}).isNull());
    EXPECT_TRUE(provider.requestImage("globe/not-a-colour", &size, {36, 36}).isNull());
}

TEST(StatusRules, ActionButtonsAndReturn)
{
    // An action button shows only when the title is non-empty and the flag is true.
    EXPECT_TRUE(StatusRules::showsActionButton("Open Settings", true));
    EXPECT_FALSE(StatusRules::showsActionButton("Open Settings", false)) << "a title without an action";
    EXPECT_FALSE(StatusRules::showsActionButton("", true)) << "an action without a title";

    using StatusRules::ButtonKind;
    // Return is answered only by a primary button, and only when its flag is true.
    EXPECT_TRUE(StatusRules::answersReturn(ButtonKind::primary, true));
    EXPECT_FALSE(StatusRules::answersReturn(ButtonKind::primary, false));
    EXPECT_FALSE(StatusRules::answersReturn(ButtonKind::secondary, true));
    EXPECT_FALSE(StatusRules::answersReturn(ButtonKind::subtle, true));
}

TEST(StatusRules, SubtleButtonFillAndPressedLook)
{
    // The tint is opaque, so the 0.08 below comes entirely from the fill rule.
    const QColor tint = QColor::fromRgbF(0.18f, 0.49f, 0.431f);
    // No fill: the tint at 0.08. An explicit clear fill stays clear (no background at all).
    EXPECT_NEAR(StatusRules::subtleButtonFill(tint, std::nullopt).alphaF(), 0.08, 1e-4);
    EXPECT_EQ(StatusRules::subtleButtonFill(tint, std::nullopt).rgb(), tint.rgb());
    EXPECT_EQ(StatusRules::subtleButtonFill(tint, QColor(Qt::transparent)).alpha(), 0);
    // Any explicit fill, transparent or not, is returned unchanged.
    EXPECT_EQ(StatusRules::subtleButtonFill(tint, QColor(Qt::red)), QColor(Qt::red));
    // With the flag set the button draws at 0.72 opacity, otherwise at full opacity.
    EXPECT_DOUBLE_EQ(StatusRules::subtleButtonOpacity(true), 0.72);
    EXPECT_DOUBLE_EQ(StatusRules::subtleButtonOpacity(false), 1.0);
}

TEST(StatusRules, SheetContentIsItsWidthLessThePaddingOnBothSides)
{
    // The sheet is 480 wide and its content is 432, which leaves 24 of padding on each side. At 48
    // the padding takes the whole width, and anything narrower clamps to zero.
    EXPECT_DOUBLE_EQ(StatusRules::sheetContentWidth(480), 432);
    EXPECT_DOUBLE_EQ(StatusRules::sheetContentWidth(48), 0);
    EXPECT_DOUBLE_EQ(StatusRules::sheetContentWidth(20), 0) << "never negative";
}

TEST(PermissionRow, ThreeStates)
{
    // A granted permission wins over everything else. Without it, having an action makes the row
    // requestable, and having none leaves it waiting.
    const struct {
        bool granted, hasAction;
        PermissionRowState state;
    } cases[] = {
        {true, true, PermissionRowState::granted}, // granted never offers the button
        {true, false, PermissionRowState::granted},
        {false, true, PermissionRowState::requestable},
        {false, false, PermissionRowState::waiting},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StatusRules::permissionRowState(c.granted, c.hasAction), c.state) << c.granted << c.hasAction;
}

TEST(Keycaps, WidthOfAKeyInRelief)
{
    // With no width given, a space bar is 96 full and 64 compact, and any other key is 62 and 40.
    // A given width is used at both sizes.
    const struct {
        const char *label;
        const char *caption;
        std::optional<double> width;
        double full, compact;
    } cases[] = {
        {"Space", "", std::nullopt, 96, 64},
        {"space", "", std::nullopt, 62, 40}, // matched exactly: lower case is an ordinary key
        {"⌥", "Space", std::nullopt, 96, 64}, // a caption of "Space" makes a space bar whatever the label
        {"⇧", "shift", std::nullopt, 62, 40},
        {"Ctrl", "", std::nullopt, 62, 40},
        {"Space", "", 104.0, 104, 104}, // a given width wins
        {"⇧", "shift", 74.0, 74, 74},
    };
    for (const auto &c : cases) {
        // Only the label, the caption and the optional width vary in this table. The other two
        // fields are left empty.
        const PhysicalKeycapSpec key{c.label, c.caption, {}, {}, c.width};
        EXPECT_DOUBLE_EQ(physicalKeycapWidth(key, KeycapSize::full), c.full) << c.label << "/" << c.caption;
        EXPECT_DOUBLE_EQ(physicalKeycapWidth(key, KeycapSize::compact), c.compact) << c.label << "/" << c.caption;
    }
    // The height of a key depends only on its size: 48 full and 32 compact.
    EXPECT_EQ(physicalKeycapMetrics(KeycapSize::full).height, 48);
    EXPECT_EQ(physicalKeycapMetrics(KeycapSize::compact).height, 32);
}

TEST(Keycaps, EachHotkeyModeDrawsTheKeysReallyPressedHere)
{
    using Key = PhysicalKeycapSpec;
    // For each mode the table gives the keys drawn at each size, the short summary labels and the
    // spoken name. The single right-hand keys are 74 full and 50 compact, and a space bar in a
    // pair is 104 and 64.
    const struct {
        HotkeyMode mode;
        QList<Key> full;
        QList<Key> compact;
        QStringList summary;
        const char *spoken;
    } cases[] = {
        // "fn" is the right Ctrl key on this platform; it keeps the automatic width.
        {HotkeyMode::fn, {{"Ctrl", "", "R", "", std::nullopt}}, {{"Ctrl", "", "R", "", std::nullopt}}, {"Ctrl"},
         "Right Ctrl"},
        {HotkeyMode::rightCommand, {{"Super", "", "R", "", 74.0}}, {{"Super", "", "R", "", 50.0}}, {"Super"},
         "Right Super"},
        {HotkeyMode::rightOption, {{"Alt", "", "R", "", 74.0}}, {{"Alt", "", "R", "", 50.0}}, {"Alt"}, "Right Alt"},
        {HotkeyMode::optionSpace,
         {{"Alt", "", "", "", std::nullopt}, {"Space", "", "", "", 104.0}},
         {{"Alt", "", "", "", std::nullopt}, {"Space", "", "", "", 64.0}},
         {"Alt", "Space"},
         "Alt + Space"},
        {HotkeyMode::controlSpace,
         {{"Ctrl", "", "", "", std::nullopt}, {"Space", "", "", "", 104.0}},
         {{"Ctrl", "", "", "", std::nullopt}, {"Space", "", "", "", 64.0}},
         {"Ctrl", "Space"},
         "Ctrl + Space"},
        {HotkeyMode::commandSpace,
         {{"Super", "", "", "", std::nullopt}, {"Space", "", "", "", 104.0}},
         {{"Super", "", "", "", std::nullopt}, {"Space", "", "", "", 64.0}},
         {"Super", "Space"},
         "Super + Space"},
    };
    for (const auto &c : cases) {
        // Whole key lists are compared, so both the order and every field of each key matter.
        EXPECT_EQ(physicalKeycapGroupKeys(c.mode, KeycapSize::full), c.full) << c.spoken;
        EXPECT_EQ(physicalKeycapGroupKeys(c.mode, KeycapSize::compact), c.compact) << c.spoken;
        EXPECT_EQ(hotkeySummaryKeys(c.mode), c.summary) << c.spoken;
        EXPECT_EQ(hotkeySummaryAccessibleName(c.mode), c.spoken);
    }
    // The default mode's single key is drawn at the automatic width: 62 full, 40 compact.
    EXPECT_DOUBLE_EQ(physicalKeycapWidth(physicalKeycapGroupKeys(HotkeyMode::fn, KeycapSize::full)[0], KeycapSize::full), 62);
}

TEST(Keycaps, ShortcutRowWidths)
{
    // Only exactly "Space", "Shift" and "Esc" get a fixed width. A lower-case spelling or any
    // other label gets none.
    const struct {
        const char *label;
        std::optional<double> width;
    } cases[] = {{"Space", 104.0}, {"Shift", 74.0}, {"Esc", 74.0}, {"⌘", std::nullopt},
                 {"space", std::nullopt}, {"esc", std::nullopt}};
    for (const auto &c : cases)
        EXPECT_EQ(shortcutKeyWidth(c.label), c.width) << c.label;
}

TEST(Keycaps, PressAndBreathingLook)
{
    // The arguments are pressed, breathing, at the peak of its phase and reduce motion. The scale
    // is the product of the press and breathing factors, for example 0.955 × 1.065 when both
    // apply.
    const struct {
        const char *name;
        bool pressed, breathing, peak, reduceMotion;
        double scale, offsetY, ring, glow;
    } cases[] = {
        {"at rest", false, false, false, false, 1.0, 0, 0, 0},
        {"not breathing ignores the phase", false, false, true, false, 1.0, 0, 0, 0},
        {"breathing, phase at rest", false, true, false, false, 1.0, 0, 0.14, 0},
        {"breathing at its peak", false, true, true, false, 1.065, 0, 0.5, 0.24},
        {"pressed", true, false, false, false, 0.955, 2, 0, 0},
        {"pressed while breathing at the peak: both scales multiply", true, true, true, false, 0.955 * 1.065, 2, 0.5,
         0.24},
        // Reduce motion: no swell and no pulse, a steady ring and glow instead.
        {"reduce motion, phase at rest", false, true, false, true, 1.0, 0, 0.5, 0.24},
        {"reduce motion, phase at peak", false, true, true, true, 1.0, 0, 0.5, 0.24},
        {"reduce motion, not breathing", false, false, false, true, 1.0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        const PhysicalKeycapLook look = physicalKeycapLook(c.pressed, c.breathing, c.peak, c.reduceMotion);
        EXPECT_DOUBLE_EQ(look.scale(), c.scale) << c.name;
        EXPECT_DOUBLE_EQ(look.offsetY, c.offsetY) << c.name;
        EXPECT_DOUBLE_EQ(look.breathingRingOpacity, c.ring) << c.name;
        EXPECT_DOUBLE_EQ(look.glowOpacity, c.glow) << c.name;
        // The glow radius is 18 whenever any glow shows and 0 otherwise.
        EXPECT_DOUBLE_EQ(look.glowRadius, c.glow > 0 ? 18 : 0) << c.name;
    }
}

TEST(HotkeyPresets, OnlyTheDefaultModeIsRecommendedAndSelectedRowsBreatheOnRequest)
{
    // Only fn carries the recommended badge, every mode has a title and subtitle, and no keys
    // breathe unless the flag is set, even when both modes match.
    for (HotkeyMode mode : allHotkeyModes) {
        EXPECT_EQ(HotkeyPresets::showsRecommendedBadge(mode), mode == HotkeyMode::fn) << int(mode);
        EXPECT_FALSE(HotkeyPresets::title(mode).isEmpty()) << int(mode);
        EXPECT_FALSE(HotkeyPresets::subtitle(mode).isEmpty()) << int(mode);
        EXPECT_FALSE(HotkeyPresets::keycapsBreathe(mode, mode, false)) << "not asked to breathe";
    }
    // The keys breathe only when both modes are the same and the flag is set.
    EXPECT_TRUE(HotkeyPresets::keycapsBreathe(HotkeyMode::optionSpace, HotkeyMode::optionSpace, true));
    EXPECT_FALSE(HotkeyPresets::keycapsBreathe(HotkeyMode::optionSpace, HotkeyMode::fn, true)) << "not selected";
    // The texts come from the catalogue and name this platform's keys.
    EXPECT_EQ(HotkeyPresets::title(HotkeyMode::fn), "Right Ctrl");
    EXPECT_EQ(HotkeyPresets::subtitle(HotkeyMode::fn), "Best for most people. Hold to speak.");
    EXPECT_EQ(HotkeyPresets::title(HotkeyMode::commandSpace), "Super + Space");
    EXPECT_EQ(HotkeyPresets::recommendedBadge(), "Recommended");
}

TEST(LanguageCycleSummary, ChipsCountAndSpokenLabel)
{
    const QList<LanguageCycleEntry> five{{"en", "EN", "English"},
                                         {"zh-Hans", "简中", "Simplified Chinese"},
                                         {"ja", "JA", "Japanese"},
                                         {"fr", "FR", "French"},
                                         {"de", "DE", "German"}};

    // With no entries the summary falls back to one Auto chip, and its spoken label says
    // "language" instead of "cycle".
    const LanguageCycleSummaryContent none = languageCycleSummary({});
    EXPECT_EQ(none.chips, (QList<LanguageCycleChip>{{"auto", "Auto"}}));
    EXPECT_TRUE(none.overflowText.isEmpty());
    EXPECT_EQ(none.accessibleLabel, "Output language: Auto");

    // Up to three entries each get a chip from their short label, and the spoken label joins their
    // full names.
    const LanguageCycleSummaryContent three = languageCycleSummary(five.mid(0, 3));
    EXPECT_EQ(three.chips, (QList<LanguageCycleChip>{{"en", "EN"}, {"zh-Hans", "简中"}, {"ja", "JA"}}));
    EXPECT_TRUE(three.overflowText.isEmpty());
    EXPECT_EQ(three.accessibleLabel, "Output cycle: English, Simplified Chinese, Japanese");

    // With five entries, only the first three chips show. The other two become "+2", which is also
    // added to the spoken label in parentheses.
    const LanguageCycleSummaryContent all = languageCycleSummary(five);
    EXPECT_EQ(all.chips, three.chips);
    EXPECT_EQ(all.overflowText, "+2");
    EXPECT_EQ(all.accessibleLabel, "Output cycle: English, Simplified Chinese, Japanese (+2)");

    // A name is taken as text, never as a place for another argument.
    const LanguageCycleSummaryContent odd = languageCycleSummary({{"x", "X", "Odd %2 name"}});
    EXPECT_EQ(odd.accessibleLabel, "Output cycle: Odd %2 name");
}

TEST(LanguageCycleSummary, EntriesNameTheOptionsInTheInterfaceLocale)
{
    OutputLanguageOption french;
    french.id = "fr";
    french.shortLabel = "FR";
    // The display names are keyed by language, so a French locale picks the French name.
    french.displayName = {{"en", "French"}, {"fr", "Français"}};
    const auto entries = languageCycleEntries({french}, LocaleInfo::fromIdentifier("fr-FR"));
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].id, "fr");
    EXPECT_EQ(entries[0].shortLabel, "FR");
    EXPECT_EQ(entries[0].name, "Français");
}

TEST(KitFonts, FirstInstalledPreferredFamilyElseTheFallback)
{
    // The installed list spells one family in lower case, so the lookup below is checked to ignore
    // case.
    const QStringList installed{"DejaVu Sans", "quicksand", "EB Garamond"};
    // The match ignores case but returns the preferred spelling, not the installed one.
    EXPECT_EQ(KitFonts::firstInstalled({"Quicksand"}, installed, "Sans"), "Quicksand");
    EXPECT_EQ(KitFonts::firstInstalled({"Missing", "EB Garamond"}, installed, "serif"), "EB Garamond");
    // When no preferred family is installed, or nothing is installed at all, the fallback is
    // returned as given.
    EXPECT_EQ(KitFonts::firstInstalled({"Missing"}, installed, "serif"), "serif");
    EXPECT_EQ(KitFonts::firstInstalled({"Missing"}, {}, "Sans"), "Sans");
    // Whatever is installed on the machine running the tests, both kit families are non-empty
    // names.
    EXPECT_FALSE(KitFonts::roundedFamily().isEmpty());
    EXPECT_FALSE(KitFonts::serifFamily().isEmpty());
}
