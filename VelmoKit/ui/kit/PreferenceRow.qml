import QtQuick
import Velmo.Ui
import Velmo.Ui.Kit

// A settings row: its label on the left, its control (`trailing`) at the right end.
Item {
    id: root

    property string icon
    property string title
    property string subtitle
    property int tone: Tokens.Neutral
    property color customColor
    property Component trailing

    implicitWidth: label.implicitWidth + 14 + trailingLoader.width
    implicitHeight: Math.max(label.implicitHeight, trailingLoader.height) + 12

    StatusRowLabel {
        id: label
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        icon: root.icon
        title: root.title
        subtitle: root.subtitle
        tone: root.tone
        customColor: root.customColor
        textWidth: Math.max(0, root.width - trailingLoader.width - 14 - iconWidth - spacing)
    }
    Loader {
        id: trailingLoader
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: root.trailing
    }
}
