import QtQuick
import Velmo.Ui.Kit

// One of the kit's symbols in `color`, in a square `size` pixels wide.
Image {
    property string symbol
    property real size: 16
    property color color: "black"

    source: Kit.symbolImage(symbol, color)
    width: size
    height: size
    sourceSize: Qt.size(size * 2, size * 2)
    fillMode: Image.PreserveAspectFit
}
