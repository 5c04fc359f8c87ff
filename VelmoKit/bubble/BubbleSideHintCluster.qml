import QtQuick
import Velmo.Ui

// A key hint beside the capsule: the key's name in the accent colour, then what it does,
// on a small dark pill.
Rectangle {
    id: cluster
    required property string keyName
    required property string title
    required property color accent
    required property bool reduceTransparency
    required property bool highContrast
    required property string fontFamily

    implicitWidth: content.implicitWidth + 20
    implicitHeight: content.implicitHeight + 12
    radius: height / 2
    color: Qt.rgba(Tokens.bubbleSurface.r, Tokens.bubbleSurface.g, Tokens.bubbleSurface.b,
                   reduceTransparency || highContrast ? 0.99 : 0.97)
    border.width: highContrast ? 0.8 : 0.5
    border.color: Qt.rgba(1, 1, 1, highContrast ? 0.22 : 0.12)

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 6
        Text {
            font.family: cluster.fontFamily
            anchors.verticalCenter: parent.verticalCenter
            text: cluster.keyName
            font.pixelSize: 11
            font.weight: Font.DemiBold
            color: Qt.rgba(cluster.accent.r, cluster.accent.g, cluster.accent.b, cluster.highContrast ? 1 : 0.95)
        }
        Text {
            font.family: cluster.fontFamily
            anchors.verticalCenter: parent.verticalCenter
            text: cluster.title
            font.pixelSize: 12
            font.weight: Font.Medium
            maximumLineCount: 1
            color: Qt.rgba(1, 1, 1, cluster.highContrast ? 0.98 : 0.95)
        }
    }
}
