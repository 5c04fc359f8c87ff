import QtQuick
import Velmo.Ui
import Velmo.Ui.Kit

// The chip that shows or hides the full list of languages.
Item {
    id: root

    property bool expanded: false
    signal clicked()

    // Whether its words have changed by a press since it was last shown.
    property bool pressedSinceShown: false

    implicitWidth: chip.implicitWidth
    implicitHeight: chip.implicitHeight

    KitButton {
        id: chip

        anchors.fill: parent
        focusRadius: height / 2

        // A reader hears it as expandable as it comes to it.
        readonly property bool accessibleExpanded: root.expanded

        objectName: "moreLess"
        horizontalPadding: 12
        verticalPadding: 7
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        //% "Less"
        text: root.expanded ? qsTrId("settings.language.less")
                            //% "More languages"
                            : qsTrId("settings.language.more")
        contentItem: KitText {
            text: chip.text
            font.weight: Font.Medium
            color: Tokens.accentText
        }
        background: Rectangle { radius: height / 2; color: Tokens.withOpacity(Tokens.accent, 0.08) }
        onClicked: {
            root.pressedSinceShown = true
            root.clicked()
        }
    }

    // Qt's bridge hands a reader neither the expansion nor the new name (Orca hears no
    // change of either): a press tells the words it leads to. Told beside the chip, not
    // from inside it, where a reader would hear with it the chip's expansion as it last
    // knew it. Reset while hidden (a sheet opened again collapses it), it tells nothing then.
    onVisibleChanged: if (!visible) pressedSinceShown = false
    Announcement { text: root.pressedSinceShown ? chip.text : "" }
}
