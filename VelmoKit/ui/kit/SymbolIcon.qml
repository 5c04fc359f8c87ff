import QtQuick
import QtQuick.Controls.impl
import Velmo.Ui.Kit

// One of the kit's symbols, tinted, in a square `size` pixels wide.
IconImage {
    property string symbol
    property real size: 16

    source: Kit.symbol(symbol)
    width: size
    height: size
    sourceSize: Qt.size(size * 2, size * 2)
    fillMode: Image.PreserveAspectFit
}
