import QtQuick
import Velmo.Ui
import Velmo.Ui.Kit

// A language's short label ("EN", "简中") on a small accent capsule.
Rectangle {
    property string label

    implicitWidth: 44
    implicitHeight: 22
    radius: height / 2
    // A wash of the accent, not the fixed pale one, so the chip stays quiet in a dark
    // appearance too.
    color: Tokens.withOpacity(Tokens.accent, 0.1)

    KitText {
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 4)
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        text: parent.label
        // The default face: the rounded one cannot shape scripts such as Devanagari.
        rounded: false
        font.weight: Font.Medium
        color: Tokens.accentText
    }
}
