// Stands in for the first-run flow until it is built: greets the user and lets them go on.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Rectangle {
    id: root
    // The practice lessons need a working hotkey.
    signal tutorialActivated()
    // The user finished onboarding; sent once.
    signal finished()

    property bool finishedSent: false

    color: palette.window

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 16
        width: Math.min(parent.width - 80, 480)

        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            //% "Welcome to Velmo Rire"
            text: qsTrId("shell.onboarding.title")
            font.pixelSize: 28
            font.weight: Font.DemiBold
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            //% "Hold your hotkey in any application, speak, and release: the text is written where the cursor is."
            text: qsTrId("shell.onboarding.body")
            font.pixelSize: 15
            opacity: 0.7
        }
        Button {
            objectName: "finishButton"
            Layout.alignment: Qt.AlignHCenter
            //% "Continue"
            text: qsTrId("shell.onboarding.continue")
            highlighted: true
            onClicked: {
                if (root.finishedSent)
                    return
                root.finishedSent = true
                root.finished()
            }
        }
    }
}
