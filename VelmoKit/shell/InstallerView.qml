// The installer's only window: the icon, a heading, the current step or the failure, and
// a progress indicator or Quit and Try Again.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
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

        // The app's icon, from its PNG sizes (the SVG image loader leaks under Qt 6.4).
        Image {
            objectName: "appIcon"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 64
            Layout.preferredHeight: 64
            source: Screen.devicePixelRatio > 1 ? "qrc:/icons/app.velmo.Velmo-128.png" : "qrc:/icons/app.velmo.Velmo-64.png"
            sourceSize: Qt.size(64 * Screen.devicePixelRatio, 64 * Screen.devicePixelRatio)
            fillMode: Image.PreserveAspectFit
            smooth: true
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
            // Read as a busy progress bar named by the step it works on.
            Accessible.role: Accessible.ProgressBar
            Accessible.name: root.state.status
            Accessible.onRoleChanged: if (Accessible.role !== Accessible.ProgressBar) Accessible.role = Accessible.ProgressBar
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
