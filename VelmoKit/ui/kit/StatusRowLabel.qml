import QtQuick
import Velmo.Ui
import Velmo.Ui.Kit

// Icon and text of section headings, preference rows and status rows. The icon sits in a
// column of fixed width, so the titles of stacked rows line up.
Row {
    id: root

    property string icon
    property string title
    property string subtitle
    property int tone: Tokens.Neutral
    property color customColor
    property real titleSize: 14
    property int titleWeight: Font.Medium
    property real iconSize: 12
    property real iconWidth: 20
    // The width the texts may take before they are cut; unlimited when negative.
    property real textWidth: -1

    property ToneColors colors: ToneColors { tone: root.tone; customColor: root.customColor }

    spacing: 8

    Item {
        width: root.iconWidth
        height: column.height
        SymbolIcon {
            anchors.centerIn: parent
            symbol: root.icon
            size: root.iconSize
            color: root.colors.icon
        }
    }
    Column {
        id: column
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        KitText {
            objectName: "title"
            text: root.title
            size: root.titleSize
            font.weight: root.titleWeight
            width: root.textWidth >= 0 ? Math.min(implicitWidth, root.textWidth) : implicitWidth
            elide: Text.ElideRight
        }
        KitText {
            objectName: "subtitle"
            visible: root.subtitle !== ""
            text: root.subtitle
            size: 13
            inkOpacity: 0.55
            maximumLineCount: 1
            elide: Text.ElideRight
            width: root.textWidth >= 0 ? Math.min(implicitWidth, root.textWidth) : implicitWidth
        }
    }
}
