import QtQuick
import Velmo.Ui
import Velmo.Ui.Kit

// The keys of one hotkey mode in relief, joined by "+", pressing and breathing as one.
Row {
    id: root

    property int mode: 0
    property bool isPressed: false
    property bool isBreathing: false
    property int size: Kit.Full

    readonly property var metrics: Kit.keycapMetrics(size)

    spacing: metrics.groupSpacing

    // Read as one: the keys' names joined, not each cap's drawing.
    Accessible.role: Accessible.StaticText
    Accessible.name: Kit.hotkeySummaryName(root.mode)

    Repeater {
        model: Kit.hotkeyKeys(root.mode, root.size)
        Row {
            required property var modelData
            required property int index
            spacing: root.spacing
            KitText {
                visible: index > 0
                anchors.verticalCenter: parent.verticalCenter
                text: Kit.plusSign
                rounded: false
                size: root.metrics.groupPlusSize
                font.weight: Font.Medium
                inkOpacity: 0.55
            }
            PhysicalKeycap {
                Accessible.ignored: true
                label: modelData.label
                caption: modelData.caption
                cornerLabel: modelData.cornerLabel
                systemImage: modelData.systemImage
                keyWidth: modelData.width
                isPressed: root.isPressed
                isBreathing: root.isBreathing
                size: root.size
            }
        }
    }
}
