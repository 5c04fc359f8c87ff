import QtQuick
import QtQuick.Templates as T
import Velmo.Ui

// A small circular progress indicator: an arc in `color` (the accent, as strong as a
// symbol must be to be seen) that turns while running. It is `size` pixels across with no
// padding, so the size asked for is the size drawn.
T.BusyIndicator {
    id: root

    property real size: 16
    property color color: Tokens.accentIcon

    implicitWidth: size
    implicitHeight: size
    padding: 0
    onColorChanged: arc.requestPaint()

    contentItem: Item {
        visible: root.running
        Canvas {
            id: arc
            anchors.fill: parent
            onWidthChanged: requestPaint()
            onPaint: {
                const context = getContext("2d")
                context.reset()
                const stroke = Math.max(1.5, width / 8)
                const radius = width / 2 - stroke / 2
                context.lineWidth = stroke
                context.lineCap = "round"
                // A faint full ring under a three-quarter arc.
                context.strokeStyle = Qt.rgba(root.color.r, root.color.g, root.color.b, 0.2)
                context.beginPath()
                context.arc(width / 2, height / 2, radius, 0, 2 * Math.PI)
                context.stroke()
                context.strokeStyle = root.color
                context.beginPath()
                context.arc(width / 2, height / 2, radius, 0, 1.5 * Math.PI)
                context.stroke()
            }
            RotationAnimator on rotation {
                from: 0
                to: 360
                duration: 1000
                loops: Animation.Infinite
                running: root.running && root.visible
            }
        }
    }
}
