import QtQuick
import QtQuick.Controls
import Velmo.Ui
import Velmo.Ui.Kit

// A tooltip as the kit draws it: its text in the window's colour on a rounded plate of the
// ink, so it stands apart from the window and reads in either appearance.
ToolTip {
    id: root

    SystemPalette { id: systemPalette }

    topPadding: 5
    bottomPadding: 5
    leftPadding: 9
    rightPadding: 9
    contentItem: KitText {
        objectName: "toolTipText"
        text: root.text
        size: 12
        font.weight: Font.Medium
        color: systemPalette.window
    }
    background: Rectangle {
        objectName: "toolTipPlate"
        radius: 6
        color: Tokens.withOpacity(Tokens.primaryInk, 0.88)
    }
}
