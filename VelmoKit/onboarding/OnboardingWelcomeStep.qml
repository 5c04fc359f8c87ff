import QtQuick
import QtQuick.Layouts
import Velmo.Ui
import Velmo.Ui.Kit

// The title screen: the logo, the product name with its maker, and the tagline. A third of
// the free height above, two thirds below. Nothing here takes a click; Next moves on.
ScrollingPage {
    id: root

    showsScrollBar: true

    ColumnLayout {
        // The step's height when it fits, the flexible spaces sharing what is left; taller,
        // scrolling, when it does not.
        width: root.availableWidth
        height: Math.max(root.availableHeight, implicitHeight)
        spacing: 0

        Item { Layout.fillHeight: true; Layout.preferredHeight: 1 }

        SymbolIcon {
            objectName: "logo"
            Layout.alignment: Qt.AlignHCenter
            symbol: "waveform.circle.fill"
            size: 88
            color: Tokens.accent
        }
        Column {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 28
            spacing: 8
            KitText {
                objectName: "title"
                anchors.horizontalCenter: parent.horizontalCenter
                //% "Velmo Rire"
                text: qsTrId("Velmo Rire")
                rounded: false
                font.family: Kit.serifFamily
                size: 28
                font.weight: Font.Light
                font.letterSpacing: -0.5
            }
            KitText {
                objectName: "credit"
                anchors.horizontalCenter: parent.horizontalCenter
                //% "Made with care by the Velmo team"
                text: qsTrId("onboarding.welcome.credit")
                size: 13
                font.weight: Font.Light
                font.letterSpacing: 0.2
                inkOpacity: 0.55 * 0.55
            }
        }
        ZenDivider {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 28
            implicitWidth: 40
            color: Tokens.accent
        }
        KitText {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 28
            //% "Speak your mind."
            text: qsTrId("Speak your mind.")
            rounded: false
            font.family: Kit.serifFamily
            size: 17
            inkOpacity: 0.55
        }

        Item { Layout.fillHeight: true; Layout.preferredHeight: 2 }
    }
}
