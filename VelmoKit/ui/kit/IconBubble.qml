import QtQuick
import Velmo.Ui
import Velmo.Ui.Kit

// A symbol on a circle of its tone's colour at 0.1.
Rectangle {
    id: root

    property string systemName
    property int tone: Tokens.Neutral
    property color customColor
    property real size: 36
    property real iconSize: 16

    readonly property color toneColor: colors.color
    property ToneColors colors: ToneColors { tone: root.tone; customColor: root.customColor }

    width: size
    height: size
    radius: size / 2
    color: Tokens.withOpacity(toneColor, 0.1)

    SymbolIcon {
        anchors.centerIn: parent
        symbol: root.systemName
        size: root.iconSize
        color: root.colors.icon
    }
}
