import QtQuick
import Velmo.Ui

// The magnifying glass before a search field: a ring with a short handle.
Item {
    width: 12
    height: 12
    Rectangle {
        width: 9
        height: 9
        radius: 4.5
        color: "transparent"
        border.width: 1.5
        border.color: Tokens.secondaryInk
    }
    Rectangle {
        x: 7.5
        y: 8.6
        width: 4.5
        height: 1.6
        radius: 0.8
        rotation: 45
        transformOrigin: Item.Left
        color: Tokens.secondaryInk
    }
}
