import QtQuick
import Velmo.Ui
import Velmo.Ui.Kit

// The outlined button beside a primary one (Cancel, Not now). It never answers Return.
KitButton {
    id: root

    focusRadius: 7

    property int controlSize: Kit.Regular

    readonly property var metrics: Kit.controlMetrics(controlSize)

    horizontalPadding: metrics.horizontalPadding
    verticalPadding: 0
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: metrics.height

    contentItem: KitText {
        text: root.text
        size: root.metrics.fontSize
        font.weight: Font.Medium
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        opacity: root.enabled ? 1 : 0.45
    }
    background: Rectangle {
        radius: 7
        color: root.down ? Tokens.subtleFill : "transparent"
        border.width: Kit.strokeWidth(1)
        border.color: Tokens.withOpacity(Tokens.primaryInk, Kit.increasedContrast ? 0.4 : 0.18)
    }
}
