import QtQuick

// The static accent tint and, unless motion is reduced, the light band sweeping through
// the capsule. The band's position comes from the view model's clock.
Item {
    id: wash
    required property color accent
    required property color accentLight
    required property bool reduceMotion
    required property real offset

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(wash.accent.r, wash.accent.g, wash.accent.b, 0.06)
    }

    Rectangle {
        visible: !wash.reduceMotion
        x: wash.offset * wash.width
        width: 0.46 * wash.width
        height: wash.height
        radius: height / 2
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: Qt.rgba(wash.accentLight.r, wash.accentLight.g, wash.accentLight.b, 0) }
            GradientStop { position: 1 / 3; color: Qt.rgba(wash.accentLight.r, wash.accentLight.g, wash.accentLight.b, 0.3) }
            GradientStop { position: 2 / 3; color: Qt.rgba(wash.accent.r, wash.accent.g, wash.accent.b, 0.18) }
            GradientStop { position: 1.0; color: Qt.rgba(wash.accentLight.r, wash.accentLight.g, wash.accentLight.b, 0) }
        }
    }
}
