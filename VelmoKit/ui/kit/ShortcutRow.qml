import QtQuick
import Velmo.Ui
import Velmo.Ui.Kit

// A key combination in relief, in a column of fixed width so the descriptions of
// consecutive rows line up, then what it does.
Row {
    id: root

    property var keys: []
    property string description

    spacing: 14

    Item {
        width: 190
        height: keyRow.height
        anchors.verticalCenter: parent.verticalCenter
        Row {
            id: keyRow
            spacing: 6
            Repeater {
                model: root.keys
                PhysicalKeycap {
                    required property string modelData
                    label: modelData
                    keyWidth: Kit.shortcutKeyWidth(modelData)
                    size: Kit.Full
                }
            }
        }
    }
    KitText {
        anchors.verticalCenter: parent.verticalCenter
        text: root.description
        size: 14
        inkOpacity: 0.55
    }
}
