import QtQuick
import QtQuick.Controls
import Velmo.Ui
import Velmo.Ui.Kit

// The dashed "Add language" chip that opens a picker; an optional tooltip on hover.
KitButton {
    id: root

    focusRadius: height / 2

    property string tooltip

    horizontalPadding: 11
    verticalPadding: 6
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    hoverEnabled: true

    KitToolTip {
        text: root.tooltip
        visible: root.tooltip !== "" && root.hovered
    }

    contentItem: Row {
        spacing: 5
        KitText {
            anchors.verticalCenter: parent.verticalCenter
            text: "+"
            size: 14
            font.weight: Font.DemiBold
            color: Tokens.accentText
        }
        KitText {
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            size: 13
            font.weight: Font.Medium
            color: Tokens.accentText
        }
    }
    // A dashed capsule outline.
    background: Canvas {
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        onPaint: {
            const context = getContext("2d")
            context.reset()
            const inset = 0.45
            const r = height / 2 - inset
            context.strokeStyle = Tokens.withOpacity(Tokens.accent, 0.45)
            context.lineWidth = 0.9
            context.setLineDash([3, 2])
            context.beginPath()
            context.moveTo(r + inset, inset)
            context.lineTo(width - r - inset, inset)
            context.arc(width - r - inset, height / 2, r, -Math.PI / 2, Math.PI / 2, false)
            context.lineTo(r + inset, height - inset)
            context.arc(r + inset, height / 2, r, Math.PI / 2, 3 * Math.PI / 2, false)
            context.closePath()
            context.stroke()
        }
    }
}
