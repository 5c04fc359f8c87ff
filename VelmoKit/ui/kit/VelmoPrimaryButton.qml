import QtQuick
import Velmo.Ui
import Velmo.Ui.Kit

// The filled button of a page or sheet, in `tint` with a white label (dark on a light tint). As the default
// button of its window (`isDefaultAction`) it also answers Return. While `busy` (its work
// under way; the model ignores presses meanwhile) a spinner takes the label's place, and
// the button stays enabled: the keyboard stays on it, so Return after a failure retries.
KitButton {
    id: root

    focusRadius: 7

    property color tint: Tokens.accent
    property int controlSize: Kit.Regular
    property bool isDefaultAction: false
    property bool busy: false
    // Busy, it reads as unavailable to a screen reader, as a press does nothing then.
    readonly property bool accessibleBusy: busy

    readonly property var metrics: Kit.controlMetrics(controlSize)

    horizontalPadding: metrics.horizontalPadding
    verticalPadding: 0
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: metrics.height

    contentItem: KitText {
        text: root.text
        size: root.metrics.fontSize
        font.weight: Font.DemiBold
        color: Tokens.inkOn(root.tint)
        // Disabled, the label fades with the fill, so the button reads as off in either
        // appearance. Busy, it keeps its room for the spinner.
        opacity: root.busy ? 0 : root.enabled ? 1 : 0.55
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: 7
        color: root.down ? Qt.darker(root.tint, 1.15) : root.tint
        opacity: root.enabled ? 1 : 0.45
        border.width: root.isDefaultAction ? Kit.strokeWidth(1) : 0
        border.color: Qt.darker(root.tint, 1.25)
    }

    KitProgressRing {
        objectName: "busyIndicator"
        anchors.centerIn: parent
        visible: root.busy
        running: visible
        color: Tokens.inkOn(root.tint)
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: Kit.answersReturn(Kit.PrimaryButton, root.isDefaultAction) && root.enabled && root.visible
        onActivated: root.clicked()
    }
}
