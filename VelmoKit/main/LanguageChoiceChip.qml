import QtQuick
import Velmo.Ui
import Velmo.Ui.Kit

// One language as a capsule: its short label on a badge, its name and the icon of its
// state. `choice`: {id, shortLabel, name, enabled, dimmed, icon, available?}.
KitButton {
    id: root

    focusRadius: height / 2

    property var choice
    // Names the chip for lookups: "<kind>-<id>".
    property string kind: "chip"
    // The accent wash instead of the faint neutral fill.
    property bool highlighted: false
    property real neutralFill: 0.035
    property real iconSize: 12

    readonly property bool unavailable: choice.available === false

    objectName: kind + "-" + choice.id
    enabled: choice.enabled
    opacity: choice.dimmed ? 0.45 : 1
    horizontalPadding: 10
    verticalPadding: 7
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    Accessible.name: choice.name
    // A chip that stands for a choice reads as one, checked when chosen: a check box unless
    // the caller makes it one of a set (a radio button).
    accessibleRole: choice.selected !== undefined ? Accessible.CheckBox : Accessible.Button
    accessibleCheckable: choice.selected !== undefined
    accessibleChecked: choice.selected === true

    contentItem: Row {
        spacing: 6
        LanguageBadge { anchors.verticalCenter: parent.verticalCenter; label: root.choice.shortLabel }
        KitText {
            anchors.verticalCenter: parent.verticalCenter
            text: root.choice.name
            font.weight: Font.Medium
            inkOpacity: 0.82
            font.strikeout: root.unavailable
        }
        KitText {
            objectName: "unavailableNote"
            visible: root.unavailable
            anchors.verticalCenter: parent.verticalCenter
            //% "Unavailable"
            text: qsTrId("settings.language.unavailable")
            size: 12
            color: Tokens.dangerText
        }
        SymbolIcon {
            visible: root.choice.icon !== ""
            anchors.verticalCenter: parent.verticalCenter
            symbol: root.choice.icon
            size: root.iconSize
            color: root.choice.icon === "checkmark.circle.fill" ? Tokens.accentText : Tokens.secondaryInk
        }
    }
    background: Rectangle {
        radius: height / 2
        color: root.highlighted ? Tokens.withOpacity(Tokens.accent, 0.08)
                                : Tokens.withOpacity(Tokens.primaryInk, root.neutralFill)
    }
}
