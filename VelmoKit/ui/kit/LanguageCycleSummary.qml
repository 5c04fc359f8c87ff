import QtQuick
import Velmo.Ui
import Velmo.Ui.Kit

// The languages the language key steps through: the first three as chips and "+N" for the
// rest, one "Auto" chip when there are none. `languages`: [{id, shortLabel, name}].
Row {
    id: root

    property var languages: []

    readonly property var summary: Kit.languageCycleSummary(languages)

    spacing: 5
    Accessible.role: Accessible.StaticText
    Accessible.name: summary.accessibleLabel

    Repeater {
        model: root.summary.chips
        Rectangle {
            required property var modelData
            objectName: "languageChip"
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: Math.max(38, chipText.implicitWidth) + 14
            implicitHeight: Math.max(22, chipText.implicitHeight)
            radius: height / 2
            // A wash of the accent, not the fixed pale one, so the chip stays quiet in a
            // dark appearance too.
            color: Tokens.withOpacity(Tokens.accent, 0.1)
            KitText {
                id: chipText
                anchors.centerIn: parent
                text: modelData.label
                size: 13
                font.weight: Font.Medium
                color: Tokens.accentText
            }
        }
    }
    KitText {
        objectName: "overflowCount"
        visible: root.summary.overflowText !== ""
        anchors.verticalCenter: parent.verticalCenter
        text: root.summary.overflowText
        size: 13
        font.weight: Font.Medium
        inkOpacity: 0.55
    }
}
