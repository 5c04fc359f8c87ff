import QtQuick
import Velmo.Ui.Kit

// The frame of a page whose contents are not in this window yet: its header alone.
Item {
    property string title

    AppPageHeader {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 48
        anchors.rightMargin: 48
        anchors.topMargin: 40
        title: parent.title
    }
}
