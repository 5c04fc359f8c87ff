import QtQuick
import Velmo.Ui

// A card: its content in a column with an inner margin, on a rounded window-coloured
// plate with two soft shadows. It spans the width it is given. In a dark appearance, where
// a shadow does not show, the plate is a shade lighter than the window and has an edge.
Item {
    id: root

    property real padding: 20
    default property alias content: column.data

    implicitWidth: column.implicitWidth + 2 * padding
    implicitHeight: column.implicitHeight + 2 * padding

    readonly property bool dark: Tokens.primaryInk.hslLightness > 0.5

    KitShadow { anchors.fill: plate; radius: 18; shadow: Tokens.cardShadow }
    KitShadow { anchors.fill: plate; radius: 18; shadow: Tokens.cardContactShadow }
    Rectangle {
        id: plate
        objectName: "plate"
        anchors.fill: parent
        radius: 18
        color: Tokens.cardSurface
        border.width: root.dark ? 1 : 0
        border.color: Tokens.withOpacity(Tokens.primaryInk, 0.1)
    }
    Column {
        id: column
        x: root.padding
        y: root.padding
        width: root.width - 2 * root.padding
        spacing: 20
    }
}
