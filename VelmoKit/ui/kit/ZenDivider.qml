import QtQuick
import Velmo.Ui

// A hairline that fades out towards both ends; its length is its width.
Item {
    id: root

    property color color: Tokens.primaryInk

    implicitWidth: 240
    implicitHeight: 1

    Rectangle {
        anchors.fill: parent
        visible: root.width > 0
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Tokens.withOpacity(root.color, 0) }
            GradientStop { position: 0.5; color: Tokens.withOpacity(root.color, 0.4) }
            GradientStop { position: 1; color: Tokens.withOpacity(root.color, 0) }
        }
    }
}
