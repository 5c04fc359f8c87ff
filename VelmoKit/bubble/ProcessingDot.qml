import QtQuick

// The dot that breathes while the result is written; its opacity comes from the view
// model's clock (steady with reduce motion).
Rectangle {
    required property color accent
    required property real dotOpacity

    width: 4
    height: 4
    radius: 2
    color: Qt.rgba(accent.r, accent.g, accent.b, dotOpacity)
}
