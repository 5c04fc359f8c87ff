import QtQuick
import Velmo.Ui.Kit

// The keys of the chosen hotkey as flat keycaps, read out as one name.
Row {
    id: root

    property int mode: 0

    spacing: 4
    Accessible.role: Accessible.StaticText
    Accessible.name: Kit.hotkeySummaryName(mode)

    Repeater {
        model: Kit.hotkeySummaryKeys(root.mode)
        Keycap {
            required property string modelData
            anchors.verticalCenter: parent.verticalCenter
            text: modelData
        }
    }
}
