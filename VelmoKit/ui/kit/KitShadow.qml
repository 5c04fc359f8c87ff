import QtQuick

// A soft drop shadow behind a rounded shape of the same geometry: layers that grow by
// the blur radius and share the shadow's opacity, offset by the shadow's offset.
// `casterOpacity` is how opaque the shape is: a nearly clear shape casts a faint shadow,
// which would otherwise show through it as a grey block.
Item {
    id: root

    property var shadow: ({ color: "transparent", radius: 0, x: 0, y: 0 })
    property real radius: 0
    property real casterOpacity: 1
    readonly property int layers: 4

    Repeater {
        model: root.shadow.radius > 0 ? root.layers : 0
        Rectangle {
            required property int index
            readonly property real spread: root.shadow.radius * (index + 1) / (2 * root.layers)
            x: root.shadow.x - spread
            y: root.shadow.y - spread
            width: root.width + 2 * spread
            height: root.height + 2 * spread
            radius: root.radius + spread
            color: Qt.rgba(root.shadow.color.r, root.shadow.color.g, root.shadow.color.b,
                           root.shadow.color.a * root.casterOpacity / root.layers)
        }
    }
}
