import QtQuick
import Velmo.Ui
import Velmo.Ui.Kit

// A button drawn as its label in `tint` on a rounded fill (the tint at 0.08 unless a fill
// is given; an explicit clear fill draws none), dimmed while pressed. No hover or disabled
// look of its own.
KitButton {
    id: root

    focusRadius: root.cornerRadius

    property color tint: Tokens.accent
    // null: the tint at 0.08.
    property var fill: null
    property real cornerRadius: 8
    property real fontSize: 13

    horizontalPadding: 14
    verticalPadding: 6
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    opacity: Kit.subtleButtonOpacity(pressed)

    contentItem: KitText {
        text: root.text
        size: root.fontSize
        font.weight: Font.Medium
        // The tint's readable ink: the label reads on the window and on the tint's fill.
        color: { Tokens.primaryInk; return Tokens.textInk(root.tint) }
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        objectName: "subtleFill"
        radius: root.cornerRadius
        color: Kit.subtleButtonFill(root.tint, root.fill)
    }
}
