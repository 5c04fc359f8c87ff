import QtQuick
import Velmo.Ui
import Velmo.Ui.Kit

// A key in relief: base, shaded face, highlight rim and outline, with a pressed look and
// a breathing pulse (a ring, a glow and a slight swell) that invites a press. With reduce
// motion the pulse stands still and a press changes without a spring.
Item {
    id: root

    property string label
    property string caption
    property string cornerLabel
    property string systemImage
    // Below 0: automatic.
    property real keyWidth: -1
    property bool isPressed: false
    property bool isBreathing: false
    property int size: Kit.Full

    // The pulse between rest (0) and its peak (1); the key's own state.
    property real breath: 0

    readonly property var metrics: Kit.keycapMetrics(size)
    readonly property var restLook: { Kit.reduceMotion; return Kit.keycapLook(isPressed, isBreathing, false) }
    readonly property var peakLook: { Kit.reduceMotion; return Kit.keycapLook(isPressed, isBreathing, true) }
    readonly property color ink: Tokens.primaryInk

    function mix(rest, peak) { return rest + (peak - rest) * breath }

    Accessible.role: Accessible.StaticText
    // Said as the key's name ("Shift", "Right Ctrl"), not as the symbol drawn on it.
    Accessible.name: Kit.keycapName(label, caption, cornerLabel)

    implicitWidth: Kit.keycapWidth(label, caption, keyWidth, size)
    implicitHeight: metrics.height

    // The pulse runs only while the key is shown: one in a closed sheet or a window out of
    // sight would tick the animation clock many times a second for nothing.
    readonly property bool pulsing: isBreathing && visible

    function updateBreathing() {
        pulse.stop()
        settle.stop()
        if (pulsing) {
            breath = 0
            pulse.start()
        } else if (breath !== 0) {
            settle.start()
        }
    }
    onPulsingChanged: updateBreathing()
    Component.onCompleted: updateBreathing()

    SequentialAnimation {
        id: pulse
        loops: Animation.Infinite
        paused: running && Kit.reduceMotion
        NumberAnimation { target: root; property: "breath"; to: 1; duration: 900; easing.type: Easing.InOutQuad }
        NumberAnimation { target: root; property: "breath"; to: 0; duration: 900; easing.type: Easing.InOutQuad }
    }
    NumberAnimation { id: settle; target: root; property: "breath"; to: 0; duration: 180; easing.type: Easing.OutQuad }

    Item {
        id: pressed
        width: root.width
        height: root.height
        y: root.restLook.offsetY
        scale: root.restLook.pressScale
        Behavior on y { enabled: !Kit.reduceMotion; NumberAnimation { duration: Kit.pressAnimation.duration; easing.type: Kit.pressAnimation.easing; easing.overshoot: Kit.pressAnimation.overshoot } }
        Behavior on scale { enabled: !Kit.reduceMotion; NumberAnimation { duration: Kit.pressAnimation.duration; easing.type: Kit.pressAnimation.easing; easing.overshoot: Kit.pressAnimation.overshoot } }

        Item {
            id: key
            anchors.fill: parent
            scale: root.mix(root.restLook.breathingScale, root.peakLook.breathingScale)

            KitShadow {
                anchors.fill: parent
                radius: 8
                shadow: ({ color: Tokens.withOpacity(Tokens.accent, root.mix(root.restLook.glowOpacity, root.peakLook.glowOpacity)),
                           radius: root.mix(root.restLook.glowRadius, root.peakLook.glowRadius), x: 0, y: 0 })
            }
            KitShadow {
                anchors.fill: parent
                radius: 8
                casterOpacity: 0.3
                shadow: root.isPressed ? ({ color: Qt.rgba(0, 0, 0, 0.04), radius: 1, x: 0, y: 1 })
                                       : ({ color: Qt.rgba(0, 0, 0, 0.10), radius: 2, x: 0, y: 2 })
            }
            KitShadow { anchors.fill: parent; radius: 8; casterOpacity: 0.3; shadow: ({ color: Qt.rgba(0, 0, 0, 0.05), radius: 0.5, x: 0, y: 0.5 }) }

            Rectangle {
                objectName: "base"
                width: parent.width
                height: parent.height
                y: root.isPressed ? 0.8 : 1.5
                radius: 9
                color: root.isPressed ? Tokens.withOpacity(Tokens.accent, 0.18) : Tokens.withOpacity(root.ink, 0.10)
            }
            Rectangle {
                objectName: "face"
                anchors.fill: parent
                radius: 8
                gradient: Gradient {
                    GradientStop { position: 0; color: root.isPressed ? Tokens.withOpacity(Tokens.accent, 0.18) : Tokens.withOpacity(root.ink, 0.04) }
                    GradientStop { position: 1; color: root.isPressed ? Tokens.withOpacity(Tokens.accent, 0.12) : Tokens.withOpacity(root.ink, 0.07) }
                }
            }
            // The highlight fades from the top edge down: drawn on the upper part only.
            Item {
                anchors.fill: parent
                clip: true
                Rectangle {
                    width: key.width
                    height: key.height
                    radius: 8
                    color: "transparent"
                    border.width: 0.8
                    border.color: Qt.rgba(1, 1, 1, 0.25)
                    opacity: 0.6
                }
                anchors.bottomMargin: parent.height * 0.55
            }
            Rectangle {
                anchors.fill: parent
                radius: 8
                color: "transparent"
                border.width: Kit.strokeWidth(0.5)
                border.color: Tokens.withOpacity(root.ink, Kit.increasedContrast ? 0.3 : 0.12)
            }

            KitText {
                id: cornerLabelText
                objectName: "cornerLabel"
                visible: root.cornerLabel !== ""
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: root.metrics.cornerLabelInset
                text: root.cornerLabel
                size: root.metrics.cornerLabelSize
                font.weight: Font.DemiBold
                inkOpacity: 0.8
            }
            // The symbol layout wins over a caption.
            Item {
                visible: root.systemImage !== ""
                anchors.fill: parent
                anchors.margins: root.metrics.symbolInset
                KitText {
                    anchors.top: parent.top
                    anchors.right: parent.right
                    text: root.label
                    size: root.metrics.symbolLabelSize
                    font.weight: Font.Medium
                    inkOpacity: 0.84
                }
                SymbolIcon {
                    anchors.bottom: parent.bottom
                    anchors.left: parent.left
                    symbol: root.systemImage
                    size: root.metrics.symbolSize
                    color: Tokens.withOpacity(root.ink, 0.86)
                }
            }
            Column {
                visible: root.systemImage === "" && root.caption !== ""
                anchors.centerIn: parent
                spacing: root.metrics.captionSpacing
                KitText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: root.label
                    size: root.metrics.captionedLabelSize
                    font.weight: Font.DemiBold
                    inkOpacity: 0.84
                }
                KitText {
                    objectName: "caption"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: root.caption.toLowerCase()
                    size: root.metrics.captionSize
                    font.weight: Font.Medium
                    inkOpacity: 0.84
                }
            }
            KitText {
                objectName: "label"
                visible: root.systemImage === "" && root.caption === ""
                anchors.centerIn: parent
                // Beside a corner mark ("R") the name sits a little lower and, when it is
                // long, to the left, so the two never touch.
                anchors.verticalCenterOffset: cornerLabelText.visible ? cornerLabelText.height * 0.3 : 0
                anchors.horizontalCenterOffset: cornerLabelText.visible
                    ? Math.min(0, parent.width / 2 - root.metrics.cornerLabelInset - cornerLabelText.width - 2 - width / 2)
                    : 0
                text: root.label
                size: root.metrics.labelAloneSize
                font.weight: Font.Medium
            }

            Rectangle {
                anchors.fill: parent
                radius: 8
                color: "transparent"
                border.width: 1.2
                border.color: root.isPressed ? Tokens.withOpacity(Tokens.accent, 0.55) : "transparent"
            }
            Rectangle {
                objectName: "breathingRing"
                anchors.fill: parent
                anchors.margins: -6
                radius: 12
                color: "transparent"
                border.width: Kit.strokeWidth(1.35)
                border.color: Tokens.accent
                opacity: root.mix(root.restLook.ringOpacity, root.peakLook.ringOpacity)
            }
        }
    }
}
