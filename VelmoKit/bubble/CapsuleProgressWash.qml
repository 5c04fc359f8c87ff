import QtQuick

// The static accent tint and, unless motion is reduced, the light band sweeping through
// the capsule. The band's position comes from the view model's clock.
//
// Both are capsules as large as the wash, so nothing reaches past the rounded ends (a clip
// would only cut to the bounding box): the band is a horizontal gradient over the whole
// capsule, transparent outside the band's span.
Item {
    id: wash
    required property color accent
    required property color accentLight
    required property bool reduceMotion
    required property real offset

    // The band, as a fraction of the wash's width, and its colours from edge to edge.
    readonly property real bandWidth: 0.46
    readonly property var bandColors: [
        Qt.rgba(accentLight.r, accentLight.g, accentLight.b, 0),
        Qt.rgba(accentLight.r, accentLight.g, accentLight.b, 0.3),
        Qt.rgba(accent.r, accent.g, accent.b, 0.18),
        Qt.rgba(accentLight.r, accentLight.g, accentLight.b, 0),
    ]

    // The band's colour at `position` across the wash (0 left end, 1 right end).
    function colorAt(position) {
        const t = (position - offset) / bandWidth * 3
        if (t <= 0 || t >= 3)
            return "transparent"
        const i = Math.floor(t)
        const f = t - i
        const a = bandColors[i]
        const b = bandColors[i + 1]
        return Qt.rgba(a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f)
    }
    // Where the band's k-th stop falls across the wash, kept inside it.
    function stopAt(k) { return Math.max(0, Math.min(1, offset + bandWidth * k / 3)) }

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Qt.rgba(wash.accent.r, wash.accent.g, wash.accent.b, 0.06)
    }

    Rectangle {
        objectName: "washBand"
        visible: !wash.reduceMotion
        anchors.fill: parent
        radius: height / 2
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: wash.colorAt(0) }
            GradientStop { position: wash.stopAt(0); color: wash.colorAt(wash.stopAt(0)) }
            GradientStop { position: wash.stopAt(1); color: wash.colorAt(wash.stopAt(1)) }
            GradientStop { position: wash.stopAt(2); color: wash.colorAt(wash.stopAt(2)) }
            GradientStop { position: wash.stopAt(3); color: wash.colorAt(wash.stopAt(3)) }
            GradientStop { position: 1; color: wash.colorAt(1) }
        }
    }
}
