import QtQuick
import Velmo.Ui
import Velmo.Ui.Kit

// The frame of a modal sheet: header, content, and the footer's buttons at the bottom
// right, inside 24 of padding that lies within the sheet's width. With a minimum height
// the free space goes above the footer. A sheet taller than its window scrolls as a whole
// under the footer, which stays at the bottom of the part in view.
Item {
    id: root

    property string title
    property string eyebrow
    property string subtitle
    // 0: the content decides.
    property real minHeight: 0
    default property alias content: contentColumn.data
    property alias footer: footerRow.data
    // The bottom of the part of the sheet in view, in its own coordinates: its height
    // unless it scrolls.
    property real visibleBottom: height

    readonly property real contentWidth: Kit.sheetContentWidth(width)
    // Everything but the content: padding, header and footer. A sheet that must fit a
    // height gives its content what is left of it.
    readonly property real frameHeight: 2 * 24 + header.height + 20 + 20 + footerRow.height
    readonly property real naturalHeight: frameHeight + contentColumn.height
    // How much of the part in view the footer's band covers while the sheet scrolls.
    readonly property real footerCover: footerBand.visible ? root.visibleBottom - footerBand.y : 0

    implicitWidth: 480
    implicitHeight: Math.max(minHeight, naturalHeight)

    AppPageHeader {
        id: header
        x: 24
        y: 24
        width: root.contentWidth
        eyebrow: root.eyebrow
        title: root.title
        subtitle: root.subtitle
    }
    Column {
        id: contentColumn
        objectName: "sheetContent"
        x: 24
        y: header.y + header.height + 20
        width: root.contentWidth
    }
    // What scrolls under the footer is hidden behind the sheet's own colour, with the
    // sheet's rounded corners at the bottom.
    Rectangle {
        id: footerBand
        visible: footerRow.y + footerRow.height + 24 < root.height
        y: footerRow.y - 12
        width: root.width
        height: footerRow.height + 12 + 24
        radius: 12
        color: systemPalette.window
        SystemPalette { id: systemPalette }
        Rectangle { width: parent.width; height: parent.radius; color: parent.color }
        Rectangle { width: parent.width; height: 1; color: Tokens.hairline }
    }
    Row {
        id: footerRow
        objectName: "sheetFooter"
        anchors.right: parent.right
        anchors.rightMargin: 24
        y: Math.min(Math.max(contentColumn.y + contentColumn.height + 20, root.height - 24 - height),
                    root.visibleBottom - 24 - height)
        spacing: 8
    }
}
