import QtQuick
import Velmo.Ui
import Velmo.Ui.Kit

// The chip that shows or hides the full list of languages.
KitButton {
    id: root

    focusRadius: height / 2

    property bool expanded: false
    // A reader hears it as expandable, and hears it expand and collapse.
    readonly property bool accessibleExpanded: expanded

    objectName: "moreLess"
    horizontalPadding: 12
    verticalPadding: 7
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    //% "Less"
    text: expanded ? qsTrId("settings.language.less")
                   //% "More languages"
                   : qsTrId("settings.language.more")
    contentItem: KitText {
        text: root.text
        font.weight: Font.Medium
        color: Tokens.accentText
    }
    background: Rectangle { radius: height / 2; color: Tokens.withOpacity(Tokens.accent, 0.08) }
}
