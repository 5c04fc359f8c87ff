import QtQuick
import QtQuick.Layouts
import Velmo.Ui
import Velmo.Ui.Kit

// The closing screen: a check mark grows into view, a sentence names the key to hold, and
// one button (also Return) ends onboarding.
ScrollingPage {
    id: root

    showsScrollBar: true

    property string keyName
    signal continueClicked()

    property bool appeared: false
    Component.onCompleted: entrance.start()

    Timer {
        id: entrance
        interval: 50
        onTriggered: root.appeared = true
    }

    ColumnLayout {
        // The step's height when it fits, the flexible spaces sharing what is left; taller,
        // scrolling, when it does not.
        width: root.availableWidth
        height: Math.max(root.availableHeight, implicitHeight)
        spacing: 0

        Item { Layout.fillHeight: true; Layout.preferredHeight: 1 }

        Item {
            objectName: "checkBadge"
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 96
            implicitHeight: 96
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: Tokens.withOpacity(Tokens.accent, 0.1)
                scale: root.appeared ? 1 : 0.6
                opacity: root.appeared ? 1 : 0
                Behavior on scale { NumberAnimation { duration: Tokens.bounce.duration; easing.type: Tokens.bounce.easing } }
                Behavior on opacity { NumberAnimation { duration: Tokens.bounce.duration } }
            }
            SymbolIcon {
                anchors.centerIn: parent
                symbol: "checkmark"
                size: 36
                color: Tokens.accentIcon
                scale: root.appeared ? 1 : 0.4
                opacity: root.appeared ? 1 : 0
                Behavior on scale { NumberAnimation { duration: Tokens.bounce.duration; easing.type: Tokens.bounce.easing } }
                Behavior on opacity { NumberAnimation { duration: Tokens.bounce.duration } }
            }
        }

        Column {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 28
            transform: Translate { y: root.appeared ? 0 : 8; Behavior on y { NumberAnimation { duration: Tokens.bounce.duration } } }
            spacing: 8
            opacity: root.appeared ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: Tokens.bounce.duration } }
            KitText {
                id: closingTitle
                anchors.horizontalCenter: parent.horizontalCenter
                //% "You're set."
                text: qsTrId("onboarding.closing.title")
                rounded: false
                font.family: Kit.serifFamily
                size: 28
                font.weight: Font.Light
                font.letterSpacing: -0.4
            }
            KitText {
                id: closingSentence
                objectName: "closingSentence"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, 420)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                lineHeight: 1.2
                //% "Hold %1 in any app. Velmo will write."
                text: qsTrId("onboarding.closing.subtitle").arg(root.keyName)
                size: 15
                inkOpacity: 0.55
            }
        }

        VelmoPrimaryButton {
            objectName: "openVelmoButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 32
            transform: Translate { y: root.appeared ? 0 : 8; Behavior on y { NumberAnimation { duration: Tokens.bounce.duration } } }
            opacity: root.appeared ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: Tokens.bounce.duration } }
            tint: Tokens.accent
            isDefaultAction: true
            horizontalPadding: 36
            //% "Open Velmo"
            text: qsTrId("onboarding.closing.cta")
            // The keyboard comes here as the screen shows: a reader hears what it says with it.
            Accessible.description: closingTitle.text + " " + closingSentence.text
            onClicked: root.continueClicked()
        }

        Item { Layout.fillHeight: true; Layout.preferredHeight: 2 }
    }
}
