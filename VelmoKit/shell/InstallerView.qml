// The installer's only window: the icon, a heading, the current step or the failure, and
// a progress indicator or Quit and Try Again.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmo.Ui
import Velmo.Ui.Kit

Rectangle {
    id: root
    // The coordinator: its state and its two buttons.
    required property QtObject installer
    readonly property QtObject state: installer.state

    color: palette.window
    // At least 420 × 220; taller when a long failure needs the lines.
    implicitWidth: 420
    implicitHeight: Math.max(220, content.implicitHeight + 48)

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 34
        anchors.rightMargin: 34
        anchors.topMargin: 24
        anchors.bottomMargin: 24
        spacing: 18

        // The app's microphone mark, drawn (the SVG image loader leaks under Qt 6.4).
        Item {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 64
            Layout.preferredHeight: 64
            readonly property color ink: Tokens.primaryInk
            Rectangle { x: 22; y: 5; width: 20; height: 34; radius: 10; color: parent.ink }
            Item {
                x: 12; y: 26; width: 40; height: 22
                clip: true
                Rectangle {
                    y: -18; width: 40; height: 40; radius: 20
                    color: "transparent"; border.width: 5; border.color: parent.parent.ink
                }
            }
            Rectangle { x: 29.5; y: 46; width: 5; height: 10; color: parent.ink }
            Rectangle { x: 21; y: 54; width: 22; height: 5; radius: 2.5; color: parent.ink }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6
            KitText {
                Layout.alignment: Qt.AlignHCenter
                //% "Installing Velmo Rire"
                text: qsTrId("installer.heading")
                size: 22
                font.weight: Font.DemiBold
            }
            KitText {
                objectName: "detail"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: root.state.failureMessage !== "" ? root.state.failureMessage : root.state.status
                size: 13
                inkOpacity: 0.7
            }
        }
        BusyIndicator {
            objectName: "progress"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredHeight: 28
            Layout.preferredWidth: 28
            visible: root.state.isWorking
            running: visible
        }
        RowLayout {
            objectName: "buttons"
            Layout.alignment: Qt.AlignHCenter
            spacing: 10
            visible: !root.state.isWorking
            // A failure hands the keyboard to Try Again, ringed.
            onVisibleChanged: if (visible) tryAgain.forceActiveFocus(Qt.TabFocusReason)
            VelmoSecondaryButton {
                objectName: "quit"
                //% "Quit"
                text: qsTrId("installer.quit")
                onClicked: root.installer.quit()
            }
            VelmoPrimaryButton {
                id: tryAgain
                objectName: "tryAgain"
                //% "Try Again"
                text: qsTrId("installer.tryAgain")
                onClicked: root.installer.startInstall()
            }
        }
    }
    // Return runs Try Again when it shows.
    Keys.onReturnPressed: if (!root.state.isWorking) root.installer.startInstall()
    focus: true
}
