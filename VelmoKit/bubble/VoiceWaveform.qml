import QtQuick
import Velmo.Bubble

// Ten bars, 4 wide and 6 apart, centred vertically so they grow up and down alike. The
// heights and colour come from the view model.
Item {
    id: waveform
    required property BubbleViewModel viewModel
    required property color barColor

    implicitWidth: 94
    implicitHeight: 22

    // Only as wide as the row of bars: each frame repaints and sends the X server this
    // rectangle, not the empty margins beside it.
    WaveformBars {
        anchors.centerIn: parent
        width: 94
        height: parent.height
        viewModel: waveform.viewModel
        color: waveform.barColor
    }
}
