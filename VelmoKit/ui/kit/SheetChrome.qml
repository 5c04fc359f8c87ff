import QtQuick
import Velmo.Ui
import Velmo.Ui.Kit

// The frame of a modal sheet: header, content, and the footer's buttons at the bottom
// right, inside 24 of padding that lies within the sheet's width. With a minimum height
// the free space goes above the footer.
Item {
    id: root

    property string title
    property string eyebrow
    property string subtitle
    // 0: the content decides.
    property real minHeight: 0
    default property alias content: contentColumn.data
    property alias footer: footerRow.data

    readonly property real contentWidth: Kit.sheetContentWidth(width)
    // Everything but the content: padding, header and footer. A sheet that must fit a
    // height gives its content what is left of it.
    readonly property real frameHeight: 2 * 24 + header.height + 20 + 20 + footerRow.height
    readonly property real naturalHeight: frameHeight + contentColumn.height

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
    Row {
        id: footerRow
        objectName: "sheetFooter"
        anchors.right: parent.right
        anchors.rightMargin: 24
        y: Math.max(contentColumn.y + contentColumn.height + 20, root.height - 24 - height)
        spacing: 8
    }
}
