// Stands in for the main window's pages until they are built.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Rectangle {
    color: palette.window

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 12
        width: Math.min(parent.width - 80, 520)

        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "Velmo Rire"
            font.pixelSize: 28
            font.weight: Font.DemiBold
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            //% "Velmo Rire is running in the tray. Hold your hotkey in any application and speak."
            text: qsTrId("shell.main.body")
            font.pixelSize: 15
            opacity: 0.7
        }
    }
}
