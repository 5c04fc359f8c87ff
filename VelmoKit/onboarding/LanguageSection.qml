import QtQuick
import Velmo.Ui
import Velmo.Ui.Kit

// One half of the language step: an upper-case title with a hairline rule, the chips
// wrapping in rows, and a line of explanation under them.
Column {
    id: root

    property string title
    property string subtitle
    default property alias chips: flow.data

    spacing: 10

    Row {
        width: root.width
        spacing: 8
        KitText {
            id: titleText
            text: root.title.toUpperCase()
            size: 11
            font.weight: Font.DemiBold
            font.letterSpacing: 0.6
            inkOpacity: 0.55
        }
        Rectangle {
            anchors.verticalCenter: titleText.verticalCenter
            width: root.width - titleText.width - 8
            height: 0.6
            color: Tokens.hairline
        }
    }
    ChipDiraLayout {
        id: flow
        width: root.width
        spacing: 8
        runSpacing: 8
    }
    KitText {
        width: root.width
        topPadding: 2
        text: root.subtitle
        wrapMode: Text.WordWrap
        inkOpacity: 0.55 * 0.85
    }
}
