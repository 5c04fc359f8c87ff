import QtQuick
import Velmo.Ui.Kit

// One of the kit's symbols in `color`, in a square `size` pixels wide. The image is drawn
// at twice that for sharpness; the item's natural size stays `size`, so rows and layouts
// give it its size, not the image's.
Item {
    property string symbol
    property real size: 16
    property color color: "black"

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size

    Image {
        anchors.fill: parent
        source: Kit.symbolImage(parent.symbol, parent.color)
        sourceSize: Qt.size(parent.size * 2, parent.size * 2)
        fillMode: Image.PreserveAspectFit
    }
}
