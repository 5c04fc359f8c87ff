import QtQuick
import Velmo.Ui

// A card: its content in a column with an inner margin, on a rounded window-coloured
// plate with two soft shadows. It spans the width it is given.
Item {
    id: root

    property real padding: 20
    default property alias content: column.data

    implicitWidth: column.implicitWidth + 2 * padding
    implicitHeight: column.implicitHeight + 2 * padding

    SystemPalette { id: systemPalette }

    KitShadow { anchors.fill: plate; radius: 18; shadow: Tokens.cardShadow }
    KitShadow { anchors.fill: plate; radius: 18; shadow: Tokens.cardContactShadow }
    Rectangle {
        id: plate
        objectName: "plate"
        anchors.fill: parent
        radius: 18
        color: systemPalette.window
    }
    Column {
        id: column
        x: root.padding
        y: root.padding
        width: root.width - 2 * root.padding
        spacing: 20
    }
}
