import QtQuick
import Velmo.Ui
import Velmo.Ui.Kit

// The leading-aligned header of pages and sheets: eyebrow, title, a subtitle that wraps,
// and an optional view at the top right (`trailing`).
Item {
    id: root

    property string eyebrow
    property string title
    property string subtitle
    property Component trailing

    implicitWidth: column.implicitWidth + (trailingLoader.item ? 20 + trailingLoader.width : 0)
    implicitHeight: Math.max(column.implicitHeight, trailingLoader.height)

    Column {
        id: column
        anchors.left: parent.left
        anchors.right: trailingLoader.left
        anchors.rightMargin: trailingLoader.item ? 20 : 0
        spacing: 6

        KitText {
            objectName: "eyebrow"
            visible: root.eyebrow !== ""
            text: root.eyebrow.toUpperCase()
            size: 11
            font.weight: Font.DemiBold
            font.letterSpacing: 0.7
            inkOpacity: 0.55
        }
        KitText {
            objectName: "title"
            width: parent.width
            wrapMode: Text.WordWrap
            text: root.title
            size: 24
            font.weight: Font.DemiBold
            font.letterSpacing: -0.35
        }
        KitText {
            id: subtitleText
            objectName: "subtitle"
            visible: root.subtitle !== ""
            width: parent.width
            wrapMode: Text.WordWrap
            text: root.subtitle
            size: 14
            inkOpacity: 0.55
            lineHeightMode: Text.FixedHeight
            lineHeight: Math.ceil(fontMetrics.height) + 3
            FontMetrics { id: fontMetrics; font: subtitleText.font }
        }
    }
    Loader {
        id: trailingLoader
        anchors.top: parent.top
        anchors.right: parent.right
        sourceComponent: root.trailing
    }
}
