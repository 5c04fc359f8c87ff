import QtQuick
import Velmo.Ui
import Velmo.Ui.Kit

// One row of a language picker: an optional chip-label badge, the name over a smaller
// second line, and a trailing check, lock or plus. A disabled row is drawn at half opacity.
KitButton {
    id: root

    focusRadius: 8
    // The language's name and whether it is chosen.
    Accessible.name: root.title
    // The second line, unless it only says the name again.
    Accessible.description: root.subtitle !== root.title ? root.subtitle : ""
    Accessible.selectable: true
    Accessible.selected: root.selected
    accessibleCheckable: true
    accessibleChecked: root.selected

    // Up and Down walk the rows, with the ring, as Tab and Shift+Tab do; the list does not
    // move its own current row under them.
    Keys.onUpPressed: (event) => { Kit.focusAdjacentOfKind(root, false); event.accepted = true }
    Keys.onDownPressed: (event) => { Kit.focusAdjacentOfKind(root, true); event.accepted = true }

    property string badge
    property string title
    property string subtitle
    property bool selected: false
    property string trailingSymbol
    property bool trailingPlus: false
    // The hairline under the row, indented from the leading edge.
    property bool showsDivider: false
    property real dividerIndent: 20

    horizontalPadding: 20
    verticalPadding: 10
    implicitWidth: 420
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    opacity: enabled ? 1 : 0.5

    contentItem: Item {
        implicitHeight: Math.max(texts.implicitHeight, 22)
        Rectangle {
            id: badgeCapsule
            visible: root.badge !== ""
            anchors.verticalCenter: parent.verticalCenter
            width: 36
            height: 22
            radius: 11
            color: root.selected ? Tokens.withOpacity(Tokens.accent, 0.14) : Tokens.withOpacity(Tokens.primaryInk, 0.05)
            KitText {
                anchors.centerIn: parent
                text: root.badge
                size: 11
                font.weight: Font.Bold
                color: root.selected ? Tokens.accentText : Tokens.withOpacity(Tokens.primaryInk, Tokens.readableTextOpacity(0.65))
            }
        }
        Column {
            id: texts
            anchors.left: badgeCapsule.visible ? badgeCapsule.right : parent.left
            anchors.leftMargin: badgeCapsule.visible ? 12 : 0
            anchors.right: trailing.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 1
            KitText {
                width: parent.width
                text: root.title
                size: 14
                elide: Text.ElideRight
            }
            KitText {
                visible: root.subtitle !== ""
                width: parent.width
                text: root.subtitle
                size: 10
                rounded: false
                inkOpacity: 0.55
                elide: Text.ElideRight
            }
        }
        Item {
            id: trailing
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            SymbolIcon {
                visible: root.trailingSymbol !== ""
                symbol: root.trailingSymbol
                size: 16
                color: root.selected ? Tokens.accentIcon : Tokens.secondaryText
            }
            // A plus in a ring.
            Rectangle {
                visible: root.trailingPlus
                anchors.fill: parent
                radius: 8
                color: "transparent"
                border.width: 1.2
                border.color: Tokens.secondaryInk
                KitText {
                    anchors.centerIn: parent
                    text: "+"
                    size: 12
                    font.weight: Font.DemiBold
                    color: Tokens.secondaryInk
                }
            }
        }
    }
    background: Item {
        Rectangle {
            visible: root.showsDivider
            x: root.dividerIndent
            y: parent.height - 1
            width: parent.width - root.dividerIndent
            height: 1
            color: Tokens.withOpacity(Tokens.hairline, 0.5)
        }
    }
}
