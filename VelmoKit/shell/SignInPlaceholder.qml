// Stands in for the sign-in view until it is built.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Rectangle {
    id: root
    // The sign-in service; its isAuthenticated turns true once a callback completed a
    // sign-in started from here or from the browser.
    property QtObject signInService: null
    // The user signed in through this view.
    signal signedIn()

    color: palette.window

    Connections {
        target: root.signInService
        ignoreUnknownSignals: true
        function onIsAuthenticatedChanged() {
            if (root.signInService.isAuthenticated)
                root.signedIn()
        }
    }

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 12
        width: Math.min(parent.width - 80, 420)

        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            //% "Sign in to Velmo Rire"
            text: qsTrId("shell.signIn.title")
            font.pixelSize: 26
            font.weight: Font.DemiBold
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            //% "Finish signing in in your browser or with the link in your e-mail; Velmo Rire continues here."
            text: qsTrId("shell.signIn.body")
            font.pixelSize: 15
            opacity: 0.7
        }
    }
}
