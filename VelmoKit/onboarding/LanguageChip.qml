import QtQuick
import Velmo.Ui
import Velmo.Ui.Kit

// A language chip on a capsule: accent when selected, quiet otherwise; optionally a small
// chip label or symbol before the text and a cross after it when tapping removes it.
KitButton {
    id: root

    focusRadius: height / 2
    // Read as a choice, chosen when drawn so: a check box unless the caller makes it one of
    // a set (a radio button).
    accessibleRole: Accessible.CheckBox
    accessibleCheckable: true
    accessibleChecked: root.selected

    property bool selected: false
    property string mark
    property string markSymbol
    property bool removable: false

    readonly property color ink: selected ? Tokens.accentText : Tokens.withOpacity(Tokens.primaryInk, 0.78)
    readonly property color markInk: selected ? Tokens.accentText : Tokens.secondaryText

    horizontalPadding: mark !== "" || markSymbol !== "" ? 11 : 14
    verticalPadding: mark !== "" || markSymbol !== "" ? 6 : 7
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding

    contentItem: Row {
        spacing: 6
        SymbolIcon {
            visible: root.markSymbol !== ""
            anchors.verticalCenter: parent.verticalCenter
            symbol: root.markSymbol
            size: 11
            color: root.markInk
        }
        Rectangle {
            visible: root.mark !== ""
            anchors.verticalCenter: parent.verticalCenter
            width: markText.implicitWidth + 10
            height: markText.implicitHeight + 3
            radius: height / 2
            color: root.selected ? Tokens.withOpacity(Tokens.accent, 0.14) : Tokens.withOpacity(Tokens.primaryInk, 0.06)
            KitText {
                id: markText
                anchors.centerIn: parent
                text: root.mark
                size: 9
                font.weight: Font.Bold
                color: root.markInk
            }
        }
        KitText {
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            size: 14
            font.weight: root.selected ? Font.DemiBold : Font.Medium
            color: root.ink
        }
        SymbolIcon {
            visible: root.removable
            anchors.verticalCenter: parent.verticalCenter
            symbol: "xmark"
            size: 9
            color: Tokens.accentIcon
        }
    }
    background: Rectangle {
        radius: height / 2
        color: root.selected ? Tokens.withOpacity(Tokens.accent, 0.10) : Tokens.withOpacity(Tokens.primaryInk, 0.04)
        border.width: 0.8
        border.color: root.selected ? Tokens.withOpacity(Tokens.accent, 0.32) : Tokens.withOpacity(Tokens.primaryInk, 0.06)
    }
}
