import QtQuick
import Velmo.Ui.Kit

// A sidebar tile's tooltip: after the desktop's usual delay, beside the tile (to its right,
// centred on it), so it never covers the tile below. Shown while `shown` holds.
KitToolTip {
    property bool shown: false

    delay: 700
    x: parent ? parent.width + 8 : 0
    y: parent ? (parent.height - height) / 2 : 0
    visible: shown
}
