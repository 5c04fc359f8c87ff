import QtQuick
import Velmo.Ui
import Velmo.Ui.Kit

// A status line: label on the left; at the right end an optional value (plain text, or a
// badge when it has a tone) and an optional action, shown only with both a title and a
// handler (`hasAction`, answered through `actionTriggered`).
Item {
    id: root

    property string icon
    property string title
    property string subtitle
    property string trailing
    property int tone: Tokens.Neutral
    property color customColor
    // Tokens.Tone of the trailing badge; -1: the value is plain text.
    property int trailingTone: -1
    property color trailingCustomColor
    property string actionTitle
    property bool hasAction: false

    signal actionTriggered()

    readonly property bool showsAction: Kit.showsActionButton(actionTitle, hasAction)

    // Too narrow for the label beside its end (a tiled window): the end goes under it.
    readonly property bool stacked: width > 0 && width - end.width - 14 - label.iconWidth - label.spacing < Kit.rowLabelMinimumWidth

    implicitWidth: label.implicitWidth + 14 + end.implicitWidth
    implicitHeight: (stacked ? label.implicitHeight + 6 + end.implicitHeight
                             : Math.max(label.implicitHeight, end.implicitHeight)) + 6

    StatusRowLabel {
        id: label
        y: root.stacked ? 3 : (root.height - height) / 2
        icon: root.icon
        title: root.title
        subtitle: root.subtitle
        tone: root.tone
        customColor: root.customColor
        textWidth: Math.max(0, root.width - (root.stacked ? 0 : end.width + 14) - iconWidth - spacing)
    }
    Row {
        id: end
        x: root.stacked ? label.iconWidth + label.spacing : root.width - width
        y: root.stacked ? label.y + label.height + 6 : (root.height - height) / 2
        spacing: 14

        KitText {
            objectName: "trailingText"
            visible: root.trailing !== "" && root.trailingTone < 0
            anchors.verticalCenter: parent.verticalCenter
            text: root.trailing
            size: 13
            font.weight: Font.Medium
            inkOpacity: 0.75
            maximumLineCount: 1
        }
        StatusBadge {
            objectName: "trailingBadge"
            visible: root.trailing !== "" && root.trailingTone >= 0
            anchors.verticalCenter: parent.verticalCenter
            title: root.trailing
            tone: Math.max(root.trailingTone, 0)
            customColor: root.trailingCustomColor
        }
        SubtleActionButton {
            objectName: "actionButton"
            visible: root.showsAction
            anchors.verticalCenter: parent.verticalCenter
            text: root.actionTitle
            tint: Tokens.accent
            fill: "transparent"
            horizontalPadding: 0
            verticalPadding: 0
            onClicked: root.actionTriggered()
        }
    }
}
