import QtQuick
import Velmo.Ui
import Velmo.Ui.Kit

// A flat key label on a small plate; the plate alone casts the keycap shadow.
Item {
    id: root

    property string text

    Accessible.role: Accessible.StaticText
    Accessible.name: root.text

    implicitWidth: label.implicitWidth + 20
    implicitHeight: label.implicitHeight + 10

    KitShadow { anchors.fill: plate; radius: 7; shadow: Tokens.keycapShadow; casterOpacity: 0.3 }
    Rectangle {
        id: plate
        anchors.fill: parent
        radius: 7
        color: Tokens.subtleFill
    }
    KitText {
        id: label
        anchors.centerIn: parent
        text: root.text
        size: 13
        font.weight: Font.Medium
    }
}
