import QtQuick

// A disc of `diameter` in `color`, blurred by `blur`: solid in the middle and fading to
// nothing over `blur` either side of its edge, as a Gaussian blur of the disc looks. Drawn
// as concentric translucent circles whose strengths add up to a smooth fall-off, so it
// looks the same with every scene graph backend and holds no painted image. The item is
// the blurred extent: the disc's centre is the item's centre.
Item {
    id: root

    property real diameter: 100
    property real blur: 20
    property color color: "black"

    readonly property real outerRadius: diameter / 2 + blur
    // Rings across the blurred edge; more make a smoother fall-off.
    readonly property int rings: 24

    width: 2 * outerRadius
    height: 2 * outerRadius

    // Strength a point has once it is inside the outermost `n` rings: a smooth step from
    // nothing outside to full inside, half on the disc's own edge.
    function strengthInside(n) {
        const t = Math.min(1, Math.max(0, n / rings))
        return t * t * (3 - 2 * t)
    }

    Repeater {
        model: root.rings
        delegate: Rectangle {
            required property int index
            // Ring `index + 1` from the outside, its radius in the middle of its step.
            readonly property real radiusHere: Math.max(0, root.outerRadius - (index + 0.5) * 2 * root.blur / root.rings)
            // Its own opacity brings the strength from what the rings outside it give to
            // what it should be inside it.
            readonly property real before: root.strengthInside(index)
            readonly property real after: root.strengthInside(index + 1)
            readonly property real own: before >= 1 ? 0 : 1 - (1 - after) / (1 - before)

            x: root.outerRadius - radiusHere
            y: root.outerRadius - radiusHere
            width: 2 * radiusHere
            height: 2 * radiusHere
            radius: radiusHere
            color: Qt.rgba(root.color.r, root.color.g, root.color.b, root.color.a * own)
            antialiasing: true
        }
    }
}
