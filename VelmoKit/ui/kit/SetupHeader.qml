import QtQuick
import Velmo.Ui
import Velmo.Ui.Kit

// The centred header of the setup screens: eyebrow, icon, title and subtitle, each line
// present only when given.
Item {
    id: root

    enum TitleStyle { Ceremonial, Utility }

    property string eyebrow
    property string title
    property string subtitle
    property int titleStyle: SetupHeader.Ceremonial
    property string systemImage
    property color tone: Tokens.accent
    property real maxSubtitleWidth: 440

    implicitWidth: Math.max(titleText.implicitWidth, subtitleText.visible ? Math.min(subtitleText.implicitWidth, maxSubtitleWidth) : 0)
    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: root.width
        spacing: 7

        KitText {
            objectName: "eyebrow"
            visible: root.eyebrow !== ""
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.eyebrow.toUpperCase()
            size: 11
            font.weight: Font.DemiBold
            font.letterSpacing: 0.7
            inkOpacity: 0.55
            bottomPadding: 1
        }
        Item {
            visible: root.systemImage !== ""
            anchors.horizontalCenter: parent.horizontalCenter
            width: icon.width
            height: icon.height + 2
            SymbolIcon {
                id: icon
                symbol: root.systemImage
                size: 18
                color: root.tone
            }
        }
        KitText {
            id: titleText
            objectName: "title"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: root.title
            size: 24
            font.family: root.titleStyle === SetupHeader.Ceremonial ? Kit.serifFamily : Kit.roundedFamily
            font.weight: root.titleStyle === SetupHeader.Ceremonial ? Font.Medium : Font.DemiBold
            font.letterSpacing: -0.35
        }
        KitText {
            id: subtitleText
            objectName: "subtitle"
            visible: root.subtitle !== ""
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(parent.width, root.maxSubtitleWidth)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: root.subtitle
            size: 14
            inkOpacity: 0.55
            lineHeightMode: Text.FixedHeight
            lineHeight: Math.ceil(fontMetrics.height) + 3
            FontMetrics { id: fontMetrics; font: subtitleText.font }
        }
    }
}
