import QtQuick
import Velmo.Ui
import Velmo.Ui.Kit

// A settings row: its label on the left, its control (`trailing`) at the right end; too
// narrow for both side by side (a tiled window), the control goes under the label.
Item {
    id: root

    property string icon
    property string title
    property string subtitle
    property int tone: Tokens.Neutral
    property color customColor
    property Component trailing

    readonly property bool stacked: width > 0
        && width - trailingLoader.width - 14 - label.iconWidth - label.spacing < Kit.rowLabelMinimumWidth

    implicitWidth: label.implicitWidth + 14 + trailingLoader.width
    implicitHeight: (stacked ? label.implicitHeight + 8 + trailingLoader.height
                             : Math.max(label.implicitHeight, trailingLoader.height)) + 12

    StatusRowLabel {
        id: label
        y: root.stacked ? 6 : (root.height - height) / 2
        icon: root.icon
        title: root.title
        subtitle: root.subtitle
        tone: root.tone
        customColor: root.customColor
        textWidth: Math.max(0, root.width - (root.stacked ? 0 : trailingLoader.width + 14) - iconWidth - spacing)
    }
    Loader {
        id: trailingLoader
        x: root.stacked ? label.iconWidth + label.spacing : root.width - width
        y: root.stacked ? label.y + label.height + 8 : (root.height - height) / 2
        sourceComponent: root.trailing
    }
}
