import QtQuick
import Velmo.Ui

// The heading of a section: a status label at heading size.
StatusRowLabel {
    titleSize: 15
    titleWeight: Font.DemiBold
    iconSize: 15
    iconWidth: 22
    // Within whatever holds it: a narrow card cuts the subtitle rather than overflow.
    textWidth: parent ? Math.max(0, parent.width - iconWidth - spacing) : -1
}
