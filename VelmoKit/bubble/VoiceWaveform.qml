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

    WaveformBars {
        anchors.fill: parent
        viewModel: waveform.viewModel
        color: waveform.barColor
    }
}
