import QtQuick

// Ten bars, 4 wide and 6 apart, centred vertically so they grow up and down alike. The
// heights and colour come from the view model.
Item {
    id: waveform
    required property var barHeights
    required property color barColor

    implicitWidth: 94
    implicitHeight: 22

    Row {
        anchors.centerIn: parent
        spacing: 6
        Repeater {
            model: 10
            Rectangle {
                required property int index
                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                width: 4
                height: waveform.barHeights.length > index ? waveform.barHeights[index] : 4
                radius: 2
                color: waveform.barColor
            }
        }
    }
}
