import QtQuick
import Velmo.Ui
import Velmo.Ui.Kit

// One hotkey mode offered as the push-to-talk key: its keys, title and explanation, tinted
// with a check mark while selected. A click anywhere on the row writes `mode` into
// `selectedMode` and then reports it through `selected`, even when it was already chosen.
KitButton {
    id: root

    property int mode: 0
    property int selectedMode: 0
    property bool isBreathingWhenSelected: false

    signal selected(int mode)

    readonly property bool isSelected: mode === selectedMode

    leftPadding: 14
    rightPadding: 14
    topPadding: 9
    bottomPadding: 9
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding

    onClicked: {
        root.selectedMode = root.mode
        root.selected(root.mode)
    }

    // One choice of several: a screen reader reads its title, what it does and whether it
    // is the chosen one.
    focusRadius: 12
    accessibleRole: Accessible.RadioButton
    accessibleCheckable: true
    accessibleChecked: root.isSelected
    Accessible.name: Kit.presetTitle(root.mode)
    Accessible.description: Kit.presetSubtitle(root.mode)
    Accessible.onToggleAction: root.activate()

    contentItem: Item {
        implicitWidth: 130 + 14 + texts.implicitWidth + 14 + 14
        implicitHeight: Math.max(keys.height, texts.implicitHeight)

        Item {
            id: keyColumn
            width: 130
            height: parent.height
            PhysicalKeycapGroup {
                id: keys
                objectName: "presetKeys"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                mode: root.mode
                size: Kit.Compact
                isBreathing: Kit.presetKeycapsBreathe(root.mode, root.selectedMode, root.isBreathingWhenSelected)
            }
        }
        Column {
            id: texts
            anchors.left: keyColumn.right
            anchors.leftMargin: 14
            anchors.right: check.left
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Row {
                spacing: 4
                KitText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: Kit.presetTitle(root.mode)
                    size: 14
                    font.weight: Font.DemiBold
                }
                Rectangle {
                    objectName: "recommendedBadge"
                    visible: Kit.showsRecommendedBadge(root.mode)
                    anchors.verticalCenter: parent.verticalCenter
                    implicitWidth: badgeText.implicitWidth + 12
                    implicitHeight: badgeText.implicitHeight + 4
                    radius: height / 2
                    color: Tokens.withOpacity(Tokens.accent, 0.1)
                    KitText {
                        id: badgeText
                        anchors.centerIn: parent
                        text: Kit.recommendedText
                        size: 10
                        font.weight: Font.DemiBold
                        color: Tokens.accentText
                    }
                }
            }
            KitText {
                objectName: "presetSubtitle"
                width: parent.width
                text: Kit.presetSubtitle(root.mode)
                size: 13
                inkOpacity: 0.55
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }
        SymbolIcon {
            id: check
            objectName: "selectedCheck"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: root.isSelected
            width: root.isSelected ? 14 : 0
            symbol: "checkmark.circle.fill"
            size: 14
            color: Tokens.accentIcon
        }
    }
    background: Rectangle {
        radius: 12
        color: root.isSelected ? Tokens.withOpacity(Tokens.accent, 0.07) : Tokens.withOpacity(Tokens.primaryInk, 0.025)
        border.width: Kit.strokeWidth(0.8)
        border.color: root.isSelected ? Tokens.withOpacity(Tokens.accent, 0.22)
                                      : Tokens.withOpacity(Tokens.primaryInk, Kit.increasedContrast ? 0.16 : 0.04)
    }
}
