// The kit's rules and settings as QML sees them: the singleton `Kit` of the module
// Velmo.Ui.Kit. It forwards to the plain C++ rules (Keycaps, StatusRules, HotkeyPresets,
// LanguageCycleSummary, Symbols, KitFonts) and carries the desktop's reduce-motion and
// increased-contrast settings once the composition root hands it the preferences.
#pragma once

#include "ui/DesignTokens.h"

#include <QColor>
#include <QPointer>
#include <QQuickWindow>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQuickItem;
class QQuickWindow;

class QQmlEngine;

namespace Velmo {

class AccessibilityPreferences;

class Kit final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY accessibilityChanged)
    Q_PROPERTY(bool increasedContrast READ increasedContrast NOTIFY accessibilityChanged)
    Q_PROPERTY(QString roundedFamily READ roundedFamily CONSTANT)
    Q_PROPERTY(QString serifFamily READ serifFamily CONSTANT)
    Q_PROPERTY(QString recommendedText READ recommendedText CONSTANT)
    Q_PROPERTY(QString grantedText READ grantedText CONSTANT)
    Q_PROPERTY(QString notGrantedText READ notGrantedText CONSTANT)
    Q_PROPERTY(QString plusSign READ plusSign CONSTANT)
    // The spring of a key's press, as {duration (ms), easing, overshoot}.
    Q_PROPERTY(QVariantMap pressAnimation READ pressAnimation CONSTANT)
    // The widest a page's column of header and cards gets (its 48 of margin included): in
    // a wider window it stays centred, so a card's controls stay near their labels.
    Q_PROPERTY(double pageColumnMaxWidth READ pageColumnMaxWidth CONSTANT)
    // The least a settings row leaves its label beside its control; narrower, the control
    // goes under the label.
    Q_PROPERTY(double rowLabelMinimumWidth READ rowLabelMinimumWidth CONSTANT)

public:
    enum PermissionState { PermissionGranted, PermissionRequestable, PermissionWaiting };
    Q_ENUM(PermissionState)
    enum ButtonKind { PrimaryButton, SecondaryButton, SubtleButton };
    Q_ENUM(ButtonKind)
    enum KeySize { Full, Compact };
    Q_ENUM(KeySize)
    enum ControlSize { Small, Regular, Large };
    Q_ENUM(ControlSize)

    static constexpr double pageColumnWidthLimit = 1000;

    explicit Kit(QObject *parent = nullptr);
    double pageColumnMaxWidth() const { return pageColumnWidthLimit; }
    double rowLabelMinimumWidth() const { return 140; }
    // The margin beside a page's column: less in a narrow window (a tiled one).
    Q_INVOKABLE double pageSideMargin(double pageWidth) const { return pageWidth < 600 ? 16 : 48; }

    // Lets the engine find the kit's module and its symbols, and answers the engine's Kit,
    // made on first use.
    static Kit *of(QQmlEngine &engine);
    // Reads reduce motion and increased contrast from here on; null reads the defaults.
    void setAccessibilityPreferences(AccessibilityPreferences *preferences);

    bool reduceMotion() const;
    bool increasedContrast() const;
    QString roundedFamily() const;
    QString serifFamily() const;
    QString recommendedText() const;
    QString grantedText() const;
    QString notGrantedText() const;
    QString plusSign() const;
    QVariantMap pressAnimation() const;

    // The image of a symbol in a colour (see SymbolImageProvider).
    Q_INVOKABLE QUrl symbolImage(const QString &name, const QColor &color) const;
    // Primary at `opacity`, stronger with increased contrast; strokes likewise.
    Q_INVOKABLE double inkOpacity(double opacity) const;
    Q_INVOKABLE double strokeWidth(double width) const;

    Q_INVOKABLE QString noticeBannerIcon(Velmo::DesignTokens::Tone tone) const;
    Q_INVOKABLE bool noticeBannerAlerts(Velmo::DesignTokens::Tone tone) const;
    Q_INVOKABLE bool showsActionButton(const QString &actionTitle, bool hasAction) const;
    Q_INVOKABLE bool answersReturn(Velmo::Kit::ButtonKind kind, bool isDefaultAction) const;
    // A null or undefined `fill` is none.
    Q_INVOKABLE QColor subtleButtonFill(const QColor &tint, const QVariant &fill) const;
    // {height, horizontalPadding, fontSize} of a filled or outlined button.
    Q_INVOKABLE QVariantMap controlMetrics(Velmo::Kit::ControlSize size) const;
    Q_INVOKABLE double subtleButtonOpacity(bool pressed) const;
    Q_INVOKABLE double sheetContentWidth(double sheetWidth) const;
    // Gives the keyboard to the first control inside `scope` in Tab order, with the focus
    // ring, so a keyboard user sees where Space and Tab act from when a window, sheet or step
    // opens. False when the scope holds no control.
    Q_INVOKABLE bool focusFirstControl(QQuickItem *scope) const;
    // The same, on the chosen one of a set of choices in `scope` (a radio button drawn
    // chosen) when there is one: a sheet of choices opens where the user left it.
    Q_INVOKABLE bool focusChosenControl(QQuickItem *scope) const;
    // Keeps the keyboard of `window` on a control when the one it is on goes away (see
    // FocusKeeper.h); true once it does.
    Q_INVOKABLE bool keepFocus(QQuickWindow *window) const;
    // The view places the keyboard itself from now until it is on a control again (see
    // FocusKeeper.h).
    Q_INVOKABLE void placeFocusItself(QQuickWindow *window) const;
    // Moves the keyboard, with its ring, to the control next to `item` in Tab order when that
    // is one of the same kind (the next row of a list); false at the list's end.
    Q_INVOKABLE bool focusAdjacentOfKind(QQuickItem *item, bool forward) const;
    // Before `leaving` goes (a row its list lets go) with the keyboard on it or inside it,
    // hands the keyboard to the first control of `successor`, with the ring as it was, so
    // that it passes nothing on the way.
    Q_INVOKABLE void handFocusOn(QQuickItem *leaving, QQuickItem *successor) const;
    // In a group of exclusive choices (controls of the same role side by side under one
    // parent, not a list's rows), the neighbour an arrow moves the choice to: the next or
    // previous one that shows and is enabled, `item` itself at the group's end; null when
    // `item` stands in no such group.
    Q_INVOKABLE QQuickItem *adjacentChoice(QQuickItem *item, bool forward) const;
    // A group of radio buttons is one Tab stop, on the chosen one (ChoiceGroups.h); each
    // member calls this as it comes and as its choice, visibility or state changes.
    Q_INVOKABLE void arrangeChoiceTabStop(QQuickItem *member) const;
    // Whether the control the keyboard was last on had come by the keyboard.
    Q_INVOKABLE bool lastFocusFromKeyboard(QQuickWindow *window) const;
    Q_INVOKABLE Velmo::Kit::PermissionState permissionState(bool granted, bool hasAction) const;

    // The Accessible attached object of a popup's own item, to name the dialog by its title
    // and describe it by its text.
    Q_INVOKABLE QObject *accessibleOf(QQuickItem *item) const;
    // What a screen reader says for a drawn text or key (see SpokenText.h).
    Q_INVOKABLE QString spokenText(const QString &text, bool markdown = false) const;
    Q_INVOKABLE QString keycapName(const QString &label, const QString &caption, const QString &cornerLabel) const;

    Q_INVOKABLE QVariantMap keycapMetrics(Velmo::Kit::KeySize size) const;
    // `width` below 0 means automatic.
    Q_INVOKABLE double keycapWidth(const QString &label, const QString &caption, double width,
                                   Velmo::Kit::KeySize size) const;
    Q_INVOKABLE QVariantMap keycapLook(bool isPressed, bool isBreathing, bool breathingPeak) const;
    // [{label, caption, cornerLabel, systemImage, width (-1 = automatic)}] of a hotkey mode.
    Q_INVOKABLE QVariantList hotkeyKeys(int mode, Velmo::Kit::KeySize size) const;
    Q_INVOKABLE double shortcutKeyWidth(const QString &label) const;
    Q_INVOKABLE QStringList hotkeySummaryKeys(int mode) const;
    Q_INVOKABLE QString hotkeySummaryName(int mode) const;

    Q_INVOKABLE QString presetTitle(int mode) const;
    Q_INVOKABLE QString presetSubtitle(int mode) const;
    Q_INVOKABLE bool showsRecommendedBadge(int mode) const;
    Q_INVOKABLE bool presetKeycapsBreathe(int mode, int selectedMode, bool isBreathingWhenSelected) const;

    // `languages`: [{id, shortLabel, name}] in cycle order, `name` already localised.
    // Answers {chips: [{id, label}], overflowText, accessibleLabel}.
    Q_INVOKABLE QVariantMap languageCycleSummary(const QVariantList &languages) const;

Q_SIGNALS:
    void accessibilityChanged();

private:
    QPointer<AccessibilityPreferences> m_preferences;
};

} // namespace Velmo
