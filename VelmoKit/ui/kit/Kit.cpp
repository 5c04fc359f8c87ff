/*
 * Puts the kit's rules in front of QML. Most methods turn QML's integers, enums and variants into
 * the C++ rule types, call a free function of Keycaps, StatusRules, HotkeyPresets, ChoiceGroups,
 * FocusKeeper or the language summary, and hand the answer back as plain values or maps. of()
 * readies an engine (import path, symbol image provider, the module's first import) and then
 * answers its singleton. The preferences given to setAccessibilityPreferences are read on each
 * call of reduceMotion and increasedContrast, which inkOpacity, strokeWidth and keycapLook
 * consult, and their settingsChanged is relayed as accessibilityChanged. The focus helpers walk an
 * item's Tab chain and move active focus with a reason that shows or hides the focus ring.
 */
#include "ui/kit/Kit.h"

#include "ui/kit/ChoiceGroups.h"
#include "ui/kit/FocusKeeper.h"
#include "ui/kit/HotkeyPresets.h"
#include "ui/kit/KitFonts.h"
#include "ui/kit/Keycaps.h"
#include "ui/kit/LanguageCycleSummary.h"
#include "ui/kit/QuickItemAccessibility.h"
#include "ui/kit/SpokenText.h"
#include "ui/kit/StatusRules.h"
#include "ui/kit/SymbolImageProvider.h"

#include "platform/AccessibilityPreferences.h"
#include "ui/Motion.h"

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <algorithm>

namespace Velmo {

namespace {

// Modes reach QML as the integers of HotkeyMode; anything else reads as the default.
HotkeyMode hotkeyMode(int mode)
{
    // Compares each known mode's underlying integer, so QML must pass the enum's value, not a
    // position in allHotkeyModes.
    for (HotkeyMode known : allHotkeyModes) {
        if (int(known) == mode)
            return known;
    }
    return HotkeyMode::fn;
}

// Full and any value other than Compact give the full keycap size.
KeycapSize keycapSize(Kit::KeySize size)
{
    return size == Kit::Compact ? KeycapSize::compact : KeycapSize::full;
}

// How much increased contrast widens a stroke: a width of 2 becomes 3.2.
constexpr double contrastStrokeFactor = 1.6;
// How far increased contrast moves a text opacity towards fully opaque.
constexpr double contrastInkShare = 0.6;

} // namespace

Kit::Kit(QObject *parent)
    : QObject(parent)
{
    // Before any view's items are asked about.
    installQuickItemAccessibility();
}

Kit *Kit::of(QQmlEngine &engine)
{
    // The modules live in the resources; the kit's types are registered when it is first
    // imported.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // Added only when the engine has no provider under this id, so calling of() again on the same
    // engine leaves the one already installed.
    if (!engine.imageProvider(QLatin1String(SymbolImageProvider::providerId)))
        engine.addImageProvider(QLatin1String(SymbolImageProvider::providerId), new SymbolImageProvider);
    QQmlComponent importer(&engine);
    // The component is only compiled, never created; compiling it performs the import that
    // registers the types qmlTypeId looks up next.
    importer.setData("import QtQml\nimport Velmo.Ui.Kit\nQtObject {}", QUrl());
    // The first call for an engine creates the singleton; later calls answer that same instance.
    return engine.singletonInstance<Kit *>(qmlTypeId("Velmo.Ui.Kit", 1, 0, "Kit"));
}

void Kit::setAccessibilityPreferences(AccessibilityPreferences *preferences)
{
    // Drops every connection from the old preferences to this Kit, so a replaced object's
    // settingsChanged no longer reaches QML.
    if (m_preferences)
        disconnect(m_preferences, nullptr, this, nullptr);
    // m_preferences is a QPointer, so once the preferences object is destroyed it reads null and
    // both getters fall back to false.
    m_preferences = preferences;
    if (preferences)
        connect(preferences, &AccessibilityPreferences::settingsChanged, this, &Kit::accessibilityChanged);
    // Emitted even for null or the same object, so QML rereads both properties after any call.
    Q_EMIT accessibilityChanged();
}

// Without preferences (never set, set to null, or destroyed) both settings read false.
bool Kit::reduceMotion() const { return m_preferences && m_preferences->settings().reduceMotion; }
bool Kit::increasedContrast() const { return m_preferences && m_preferences->settings().increasedContrast; }
QString Kit::roundedFamily() const { return KitFonts::roundedFamily(); }
QString Kit::serifFamily() const { return KitFonts::serifFamily(); }
QString Kit::recommendedText() const { return HotkeyPresets::recommendedBadge(); }

QString Kit::grantedText() const
{
    //% "Granted"
    return qtTrId("permission.granted");
}

QString Kit::notGrantedText() const
{
    //% "Not enabled"
    return qtTrId("permission.notEnabled");
}

QString Kit::plusSign() const
{
    //% "+"
    return qtTrId("+");
}

QVariantMap Kit::pressAnimation() const
{
    MotionToken press;
    press.kind = MotionToken::Kind::spring;
    press.response = 0.18;
    press.dampingFraction = 0.72;
    return DesignTokens::animation(press);
}

QUrl Kit::symbolImage(const QString &name, const QColor &color) const
{
    return SymbolImageProvider::source(name, color);
}

double Kit::inkOpacity(double opacity) const
{
    // Moves the opacity 60% of the way towards 1 under increased contrast: 0.5 becomes 0.8, 0
    // becomes 0.6, and 1 stays 1.
    return increasedContrast() ? opacity + (1 - opacity) * contrastInkShare : opacity;
}

double Kit::strokeWidth(double width) const
{
    return increasedContrast() ? width * contrastStrokeFactor : width;
}

QString Kit::noticeBannerIcon(DesignTokens::Tone tone) const
{
    // Only the kind of the status tone built from `tone` matters here; the second argument of
    // statusTone is left default.
    return StatusRules::noticeBannerDefaultIcon(DesignTokens::statusTone(tone, {}).kind());
}

bool Kit::noticeBannerAlerts(DesignTokens::Tone tone) const
{
    return StatusRules::noticeBannerAlerts(DesignTokens::statusTone(tone, {}).kind());
}

bool Kit::showsActionButton(const QString &actionTitle, bool hasAction) const
{
    return StatusRules::showsActionButton(actionTitle, hasAction);
}

bool Kit::focusFirstControl(QQuickItem *scope) const
{
    if (!scope)
        return false;
    // Tab order runs through an item's children right after the item itself.
    QQuickItem *first = scope->nextItemInFocusChain(true);
    // Null when nothing follows, `scope` itself when the chain wraps straight back, or an item
    // outside `scope` when nothing inside takes focus; each means the scope holds no control.
    if (!first || first == scope || !scope->isAncestorOf(first))
        return false;
    // A popup opened again hands the keyboard back to the control that had it, with the
    // reason of then; Qt keeps that reason, which decides the control's ring.
    if (first->hasActiveFocus() && first->property("focusReason").isValid())
        first->setProperty("focusReason", int(Qt::TabFocusReason));
    // The Tab reason is what makes a control draw its focus ring.
    first->forceActiveFocus(Qt::TabFocusReason);
    return true;
}

bool Kit::focusChosenControl(QQuickItem *scope) const
{
    if (!scope)
        return false;
    // Walks the Tab chain from the first item inside `scope`; the loop stops when the chain leaves
    // `scope` or returns to it.
    for (QQuickItem *item = scope->nextItemInFocusChain(true); item && item != scope && scope->isAncestorOf(item);) {
        // An item without an accessibleChecked property reads false, so only items that declare
        // themselves chosen, and are visible and enabled, are taken.
        if (item->property("accessibleChecked").toBool() && item->isVisible() && item->isEnabled()) {
            item->forceActiveFocus(Qt::TabFocusReason);
            return true;
        }
        QQuickItem *next = item->nextItemInFocusChain(true);
        // Also stops when the chain is stuck on one item or has come round to the first item
        // again, so a chain that loops inside `scope` cannot spin forever.
        if (next == item || next == scope->nextItemInFocusChain(true))
            break;
        item = next;
    }
    // No chosen control found: falls back to the first control of the scope.
    return focusFirstControl(scope);
}

bool Kit::focusAdjacentOfKind(QQuickItem *item, bool forward) const
{
    QQuickItem *next = item ? item->nextItemInFocusChain(forward) : nullptr;
    // Same kind means the same meta-object class name, compared exactly; a subclass or base class
    // does not count. A null `item`, or one that is alone in the chain, also gives false.
    if (!next || next == item || qstrcmp(next->metaObject()->className(), item->metaObject()->className()) != 0)
        return false;
    // Backtab going backwards keeps a keyboard reason, so the ring still shows.
    next->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void Kit::handFocusOn(QQuickItem *leaving, QQuickItem *successor) const
{
    QQuickItem *focused = leaving && leaving->window() ? leaving->window()->activeFocusItem() : nullptr;
    // Acts only when the window's active focus sits on `leaving` or inside it; otherwise the
    // keyboard is elsewhere and is left alone.
    if (!focused || !successor || (focused != leaving && !leaving->isAncestorOf(focused)))
        return;
    // `successor` itself when it takes Tab focus, else the next item in its chain, which must
    // still lie inside `successor`.
    QQuickItem *control = successor->activeFocusOnTab() ? successor : successor->nextItemInFocusChain(true);
    if (!control || (control != successor && !successor->isAncestorOf(control)) || !control->isVisible()
        || !control->isEnabled())
        return;
    const QVariant ring = focused->property("visualFocus");
    // Carries the ring over: if the focused item has no visualFocus property, or it is true, Tab
    // shows the ring; if it is false, OtherFocusReason keeps it hidden.
    control->forceActiveFocus(!ring.isValid() || ring.toBool() ? Qt::TabFocusReason : Qt::OtherFocusReason);
}

QQuickItem *Kit::adjacentChoice(QQuickItem *item, bool forward) const
{
    const QList<QQuickItem *> group = ChoiceGroups::groupOf(item);
    // Empty means `item` belongs to no group of choices, hence null.
    if (group.isEmpty())
        return nullptr;
    const qsizetype at = group.indexOf(item) + (forward ? 1 : -1);
    // Past either end the answer is `item` itself: in a group of three, forward from index 2 gives
    // 3, which is out of range, so `item` is returned.
    return at < 0 || at >= group.size() ? item : group[at];
}

void Kit::arrangeChoiceTabStop(QQuickItem *member) const
{
    ChoiceGroups::arrangeTabStop(member);
}

bool Kit::keepFocus(QQuickWindow *window) const
{
    FocusKeeper::keep(window);
    // True whenever a window was given, whatever FocusKeeper does with it.
    return window != nullptr;
}

void Kit::placeFocusItself(QQuickWindow *window) const
{
    FocusKeeper::standAside(window);
}

bool Kit::lastFocusFromKeyboard(QQuickWindow *window) const
{
    return FocusKeeper::lastFocusFromKeyboard(window);
}

bool Kit::answersReturn(ButtonKind kind, bool isDefaultAction) const
{
    // Primary and Secondary map one to one; any other value counts as subtle.
    const auto ruleKind = kind == PrimaryButton     ? StatusRules::ButtonKind::primary
                          : kind == SecondaryButton ? StatusRules::ButtonKind::secondary
                                                    : StatusRules::ButtonKind::subtle;
    return StatusRules::answersReturn(ruleKind, isDefaultAction);
}

QColor Kit::subtleButtonFill(const QColor &tint, const QVariant &fill) const
{
    // QML's undefined arrives as an invalid variant and null as a null one; both mean no fill.
    if (!fill.isValid() || fill.isNull())
        return StatusRules::subtleButtonFill(tint, std::nullopt);
    // A value that does not convert to a colour gives a default, invalid QColor.
    return StatusRules::subtleButtonFill(tint, fill.value<QColor>());
}

QVariantMap Kit::controlMetrics(ControlSize size) const
{
    switch (size) {
    case Small: return {{"height", 26}, {"horizontalPadding", 12}, {"fontSize", 13}};
    case Regular: return {{"height", 30}, {"horizontalPadding", 16}, {"fontSize", 13}};
    case Large: return {{"height", 36}, {"horizontalPadding", 20}, {"fontSize", 15}};
    }
    // Reached only for an integer outside the enum, which gets an empty map.
    return {};
}

double Kit::subtleButtonOpacity(bool pressed) const { return StatusRules::subtleButtonOpacity(pressed); }
double Kit::sheetContentWidth(double sheetWidth) const { return StatusRules::sheetContentWidth(sheetWidth); }

Kit::PermissionState Kit::permissionState(bool granted, bool hasAction) const
{
    switch (StatusRules::permissionRowState(granted, hasAction)) {
    case StatusRules::PermissionRowState::granted: return PermissionGranted;
    case StatusRules::PermissionRowState::requestable: return PermissionRequestable;
    case StatusRules::PermissionRowState::waiting: return PermissionWaiting;
    }
    // An unexpected state from the rule reads as waiting.
    return PermissionWaiting;
}

QVariantMap Kit::keycapMetrics(KeySize size) const
{
    const PhysicalKeycapMetrics &m = physicalKeycapMetrics(keycapSize(size));
    // The key names are the ones the QML reads; renaming a key here breaks the bindings that use
    // it.
    return {{"height", m.height},
            {"labelAloneSize", m.labelAloneSize},
            {"captionedLabelSize", m.captionedLabelSize},
            {"captionSize", m.captionSize},
            {"captionSpacing", m.captionSpacing},
            {"symbolLabelSize", m.symbolLabelSize},
            {"symbolSize", m.symbolSize},
            {"symbolInset", m.symbolInset},
            {"cornerLabelSize", m.cornerLabelSize},
            {"cornerLabelInset", m.cornerLabelInset},
            {"groupSpacing", m.groupSpacing},
            {"groupPlusSize", m.groupPlusSize}};
}

QObject *Kit::accessibleOf(QQuickItem *item) const
{
    return accessibleAttachedOf(item);
}

QString Kit::spokenText(const QString &text, bool markdown) const
{
    return Velmo::spokenText(text, markdown);
}

QString Kit::keycapName(const QString &label, const QString &caption, const QString &cornerLabel) const
{
    return keycapSpokenName(label, caption, cornerLabel);
}

double Kit::keycapWidth(const QString &label, const QString &caption, double width, KeySize size) const
{
    PhysicalKeycapSpec key{label, caption, {}, {}, std::nullopt};
    // A negative width leaves key.width unset, so the rule sizes the key itself: -1 is automatic,
    // while 0 is taken as an explicit width of zero.
    if (width >= 0)
        key.width = width;
    return physicalKeycapWidth(key, keycapSize(size));
}

QVariantMap Kit::keycapLook(bool isPressed, bool isBreathing, bool breathingPeak) const
{
    // Passes the reduce-motion setting along, so the look follows the desktop preference on each
    // call.
    const PhysicalKeycapLook look = physicalKeycapLook(isPressed, isBreathing, breathingPeak, reduceMotion());
    return {{"pressScale", look.pressScale},
            {"breathingScale", look.breathingScale},
            {"offsetY", look.offsetY},
            {"ringOpacity", look.breathingRingOpacity},
            {"glowOpacity", look.glowOpacity},
            {"glowRadius", look.glowRadius}};
}

QVariantList Kit::hotkeyKeys(int mode, KeySize size) const
{
    QVariantList keys;
    for (const PhysicalKeycapSpec &key : physicalKeycapGroupKeys(hotkeyMode(mode), keycapSize(size))) {
        keys.append(QVariantMap{{"label", key.label},
                                {"caption", key.caption},
                                {"cornerLabel", key.cornerLabel},
                                {"systemImage", key.systemImage},
                                {"width", key.width.value_or(-1)}});
    }
    return keys;
}

// -1 when the rule gives no width for the label.
double Kit::shortcutKeyWidth(const QString &label) const { return Velmo::shortcutKeyWidth(label).value_or(-1); }
QStringList Kit::hotkeySummaryKeys(int mode) const { return Velmo::hotkeySummaryKeys(hotkeyMode(mode)); }
QString Kit::hotkeySummaryName(int mode) const { return hotkeySummaryAccessibleName(hotkeyMode(mode)); }
QString Kit::presetTitle(int mode) const { return HotkeyPresets::title(hotkeyMode(mode)); }
QString Kit::presetSubtitle(int mode) const { return HotkeyPresets::subtitle(hotkeyMode(mode)); }
bool Kit::showsRecommendedBadge(int mode) const { return HotkeyPresets::showsRecommendedBadge(hotkeyMode(mode)); }

bool Kit::presetKeycapsBreathe(int mode, int selectedMode, bool isBreathingWhenSelected) const
{
    // Both modes go through hotkeyMode, so an unknown selectedMode is compared as fn.
    return HotkeyPresets::keycapsBreathe(hotkeyMode(mode), hotkeyMode(selectedMode), isBreathingWhenSelected);
}

QVariantMap Kit::languageCycleSummary(const QVariantList &languages) const
{
    QList<LanguageCycleEntry> entries;
    for (const QVariant &language : languages) {
        const QVariantMap fields = language.toMap();
        // A missing field reads as an empty string.
        entries.append({fields.value("id").toString(), fields.value("shortLabel").toString(),
                        fields.value("name").toString()});
    }
    const LanguageCycleSummaryContent content = Velmo::languageCycleSummary(entries);
    QVariantList chips;
    for (const LanguageCycleChip &chip : content.chips)
        chips.append(QVariantMap{{"id", chip.id}, {"label", chip.label}});
    // The chips become [{id, label}] maps; overflowText is empty when every language fits.
    return {{"chips", chips}, {"overflowText", content.overflowText}, {"accessibleLabel", content.accessibleLabel}};
}

} // namespace Velmo
