import QtQuick
import Velmo.Ui
import Velmo.Ui.Kit

// One of a few short options, side by side on a quiet track; the chosen one sits on a
// raised plate in the accent. A click (or Space, Return, a screen reader's Press) on a
// segment reports `selected` with its index; the owner sets `currentIndex`. Segments share
// the width equally and read as radio buttons.
Rectangle {
    id: root

    property var options: []
    property int currentIndex: -1
    // Each segment's object name is this followed by its index.
    property string segmentNamePrefix: "segment-"

    signal selected(int index)

    readonly property bool dark: Tokens.primaryInk.hslLightness > 0.5

    implicitWidth: 190
    implicitHeight: 28
    radius: 8
    color: Tokens.withOpacity(Tokens.primaryInk, 0.06)

    Row {
        x: 2
        y: 2
        Repeater {
            model: root.options
            delegate: KitButton {
                id: segment
                required property int index
                required property string modelData
                readonly property bool current: index === root.currentIndex

                objectName: root.segmentNamePrefix + index
                width: (root.width - 4) / Math.max(1, root.options.length)
                height: root.height - 4
                text: modelData
                focusRadius: 6
                accessibleRole: Accessible.RadioButton
                accessibleCheckable: true
                accessibleChecked: segment.current
                onClicked: root.selected(index)

                background: Rectangle {
                    radius: 6
                    color: !segment.current ? "transparent"
                         : root.dark ? Tokens.withOpacity(Tokens.primaryInk, 0.14) : palette.window
                    border.width: segment.current ? Kit.strokeWidth(0.5) : 0
                    border.color: Tokens.withOpacity(Tokens.primaryInk, 0.12)
                    opacity: segment.down ? 0.8 : 1
                }
                contentItem: KitText {
                    text: segment.text
                    size: 12
                    font.weight: segment.current ? Font.DemiBold : Font.Medium
                    // Small text on the track: a notch stronger than secondary text, so that
                    // its thin strokes, as drawn, still read.
                    // The chosen one, on its lighter plate in a dark appearance, in the full ink.
                    color: !segment.current ? Tokens.withOpacity(Tokens.primaryInk, readableOpacity)
                         : root.dark ? Tokens.primaryInk : Tokens.accentText
                    inkOpacity: 0.8
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }
            }
        }
    }
}
