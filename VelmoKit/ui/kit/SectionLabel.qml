import QtQuick
import Velmo.Ui

// The heading of a section: a status label at heading size.
StatusRowLabel {
    titleSize: 15
    titleWeight: Font.DemiBold
    iconSize: 15
    iconWidth: 22
}
