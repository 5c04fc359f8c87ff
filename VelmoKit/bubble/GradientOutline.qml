import QtQuick

// A rounded outline drawn inside the edge of its rectangle, its colour running from `from`
// at `start` to `to` at `end` (points in fractions of the rectangle, as a linear gradient's
// ends). A Rectangle's border takes a single colour, so the outline is cut into slices
// across the gradient's direction, each the same outline clipped to its slice and stroked
// in the gradient's colour at the slice's middle. The steps between slices stay below what
// an eye tells apart on a line this thin.
Item {
    id: outline
    required property real radius
    required property real strokeWidth
    required property color from
    required property color to
    property point start: Qt.point(0, 0)
    property point end: Qt.point(1, 1)
    // Slices are at most this long along the gradient's direction.
    property real sliceLength: 18

    // The gradient runs mostly across the width: vertical slices. Mostly down: horizontal.
    readonly property bool across: Math.abs(end.x - start.x) * width >= Math.abs(end.y - start.y) * height
    readonly property real extent: across ? width : height
    readonly property int slices: Math.max(1, Math.ceil(extent / sliceLength))

    // Where a point (in pixels) falls between the gradient's ends, from 0 to 1.
    function positionAt(x, y) {
        const dx = (end.x - start.x) * width
        const dy = (end.y - start.y) * height
        const lengthSquared = dx * dx + dy * dy
        if (lengthSquared === 0)
            return 0
        const t = ((x - start.x * width) * dx + (y - start.y * height) * dy) / lengthSquared
        return Math.max(0, Math.min(1, t))
    }
    function colorAt(t) {
        return Qt.rgba(from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
                       from.a + (to.a - from.a) * t)
    }

    Repeater {
        model: outline.slices
        Item {
            id: slice
            required property int index
            readonly property real first: Math.round(index * outline.extent / outline.slices)
            readonly property real last: Math.round((index + 1) * outline.extent / outline.slices)
            readonly property color strokeColor: outline.across
                ? outline.colorAt(outline.positionAt((first + last) / 2, outline.height / 2))
                : outline.colorAt(outline.positionAt(outline.width / 2, (first + last) / 2))
            x: outline.across ? first : 0
            y: outline.across ? 0 : first
            width: outline.across ? last - first : outline.width
            height: outline.across ? outline.height : last - first
            clip: true
            // A slice the gradient has faded out of draws nothing.
            visible: strokeColor.a > 0

            Rectangle {
                x: -slice.x
                y: -slice.y
                width: outline.width
                height: outline.height
                radius: outline.radius
                color: "transparent"
                border.width: outline.strokeWidth
                border.color: slice.strokeColor
            }
        }
    }
}
