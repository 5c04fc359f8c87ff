import QtQuick
import Velmo.Ui
import Velmo.Ui.Kit

// A capsule badge in a tone: solid with white (or, on a light tone, dark) text when
// prominent, washed with the tone's readable ink otherwise.
Rectangle {
    id: root

    property string title
    property string systemImage
    property int tone: Tokens.Neutral
    property color customColor
    property bool prominent: false

    property ToneColors colors: ToneColors { tone: root.tone; customColor: root.customColor }
    readonly property color toneColor: colors.color
    readonly property color toneFill: colors.fill
    readonly property color foreground: prominent ? Tokens.inkOn(toneColor) : colors.text

    implicitWidth: row.implicitWidth + 20
    implicitHeight: row.implicitHeight + 8
    radius: height / 2
    color: prominent ? toneColor : toneFill

    Accessible.role: Accessible.StaticText
    Accessible.name: title

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 5
        SymbolIcon {
            visible: root.systemImage !== ""
            anchors.verticalCenter: parent.verticalCenter
            symbol: root.systemImage
            size: 10
            color: root.foreground
        }
        KitText {
            objectName: "badgeTitle"
            anchors.verticalCenter: parent.verticalCenter
            text: root.title
            size: 12
            font.weight: Font.Bold
            color: root.foreground
            Accessible.ignored: true
        }
    }
}
