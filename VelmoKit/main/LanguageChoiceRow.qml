import QtQuick
import Velmo.Ui
import Velmo.Ui.Kit

// One language in the searchable list: badge, name and its state icon at the far end; the
// whole row answers the click. `choice` as for LanguageChoiceChip.
KitButton {
    id: root

    focusRadius: 8

    property var choice
    // Up and Down walk the rows, with the ring, as Tab and Shift+Tab do; the list does not
    // move its own current row under them.
    Keys.onUpPressed: (event) => { Kit.focusAdjacentOfKind(root, false); event.accepted = true }
    Keys.onDownPressed: (event) => { Kit.focusAdjacentOfKind(root, true); event.accepted = true }

    objectName: "row-" + choice.id
    enabled: choice.enabled
    opacity: choice.dimmed ? 0.45 : 1
    leftPadding: 12
    rightPadding: 12
    topPadding: 8
    bottomPadding: 8
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    Accessible.name: choice.name
    // A row of a list of choices: checked when chosen (the check mark at its end).
    accessibleRole: Accessible.CheckBox
    accessibleCheckable: true
    accessibleChecked: choice.selected === true

    contentItem: Item {
        implicitHeight: Math.max(badge.implicitHeight, name.implicitHeight)
        LanguageBadge { id: badge; anchors.verticalCenter: parent.verticalCenter; label: root.choice.shortLabel }
        KitText {
            id: name
            anchors.left: badge.right
            anchors.leftMargin: 8
            anchors.right: icon.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: root.choice.name
            size: 14
            elide: Text.ElideRight
        }
        SymbolIcon {
            id: icon
            visible: root.choice.icon !== ""
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            symbol: root.choice.icon
            size: 14
            color: root.choice.icon === "checkmark.circle.fill" ? Tokens.accentText : Tokens.secondaryInk
        }
    }
    background: Rectangle { color: root.hovered ? Tokens.withOpacity(Tokens.primaryInk, 0.03) : "transparent" }
}
