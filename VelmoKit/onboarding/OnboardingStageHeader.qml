import QtQuick
import Velmo.Ui
import Velmo.Ui.Kit

// The onboarding's stage label and progress: a third, two thirds or all of the bar filled
// for the start, setup and practice stages; the bar grows or shrinks smoothly.
Item {
    id: root

    property int stage: 0
    property string title

    implicitHeight: column.implicitHeight

    Column {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 48
        anchors.rightMargin: 48
        spacing: 7

        KitText {
            objectName: "stageTitle"
            text: root.title.toUpperCase()
            size: 11
            font.weight: Font.DemiBold
            font.letterSpacing: 0.7
            inkOpacity: 0.55
        }
        Rectangle {
            id: track
            width: parent.width
            height: 3
            radius: height / 2
            color: Tokens.withOpacity(Tokens.primaryInk, 0.06)

            Rectangle {
                objectName: "stageProgress"
                height: parent.height
                radius: height / 2
                width: track.width * (root.stage + 1) / 3
                color: Tokens.withOpacity(Tokens.accent, 0.72)
                Behavior on width {
                    enabled: !Kit.reduceMotion
                    NumberAnimation { duration: Tokens.step.duration; easing.type: Tokens.step.easing }
                }
            }
        }
    }
}
