import QtQuick
import QtQuick.Layouts
import Velmo.Ui
import Velmo.Ui.Kit
import Velmo.Onboarding

// Choosing the push-to-talk key among three presets and testing it: the chosen key breathes
// until it is pressed; a hint comes after four quiet seconds; a key the system refuses is
// explained at once. The answer to a press comes into view as it appears.
ScrollingPage {
    id: root

    property OnboardingHotkeyCheck check

    showsScrollBar: true

    ColumnLayout {
        // The step's height when it fits, the flexible spaces sharing what is left; taller,
        // scrolling, when it does not.
        width: root.availableWidth
        height: Math.max(root.availableHeight, implicitHeight)
        spacing: 0

        Item { Layout.fillHeight: true; Layout.minimumHeight: 30; Layout.preferredHeight: 30 }

        SetupHeader {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            //% "Choose your hotkey"
            title: qsTrId("onboarding.hotkey.title")
            //% "Hold it in any app and speak; let go and Velmo writes."
            subtitle: qsTrId("onboarding.hotkey.subtitle")
            titleStyle: SetupHeader.Ceremonial
            systemImage: "keyboard"
            tone: Tokens.accent
            maxSubtitleWidth: 430
        }

        Rectangle {
            id: card
            Layout.fillWidth: true
            Layout.leftMargin: 76
            Layout.rightMargin: 76
            Layout.topMargin: 26
            implicitHeight: cardColumn.implicitHeight + 40
            radius: 16
            color: Tokens.withOpacity(Tokens.primaryInk, 0.025)
            border.width: Kit.strokeWidth(0.7)
            border.color: Tokens.withOpacity(Tokens.primaryInk, 0.055)

            Column {
                id: cardColumn
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.leftMargin: 22
                anchors.rightMargin: 22
                anchors.topMargin: 20
                spacing: 18

                Column {
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: root.check.presets
                        OnboardingHotkeyPresetRow {
                            required property var modelData
                            objectName: "preset" + modelData
                            width: parent.width
                            mode: modelData
                            selectedMode: root.check.selectedMode
                            isBreathingWhenSelected: true
                            onSelected: mode => {
                                root.check.select(mode)
                                // The row wrote its own mode; follow the test's choice again.
                                selectedMode = Qt.binding(() => root.check.selectedMode)
                            }
                        }
                    }
                }
                Rectangle {
                    width: parent.width
                    height: 1
                    color: Tokens.withOpacity(Tokens.hairline, 0.45)
                }
                TryNowBox {
                    width: parent.width
                }
            }
        }

        Item { Layout.fillHeight: true; Layout.minimumHeight: 24; Layout.preferredHeight: 24 }
    }

    component TryNowBox: Column {
        id: tryNow
        spacing: 12

        // What the check says under the keycap answers what the user just did (or did not):
        // it comes into view as it appears.
        readonly property Item answer: detectedLine.visible ? detectedLine : failureText.visible ? failureText
                                     : hintText.visible ? hintText : null
        onAnswerChanged: if (answer) Qt.callLater(() => { if (tryNow.answer) root.showWhole(tryNow.answer) })

        KitText {
            anchors.horizontalCenter: parent.horizontalCenter
            //% "Try it now"
            text: qsTrId("onboarding.hotkey.tryNow").toUpperCase()
            size: 11
            font.weight: Font.DemiBold
            font.letterSpacing: 0.6
            inkOpacity: 0.55
        }
        PhysicalKeycapGroup {
            objectName: "testKeys"
            anchors.horizontalCenter: parent.horizontalCenter
            mode: root.check.selectedMode
            size: Kit.Full
            isPressed: root.check.keyIsDown
            isBreathing: !root.check.detected && !root.check.keyIsDown && root.check.failure === ""
        }
        Row {
            id: detectedLine
            objectName: "detectedLine"
            visible: root.check.detected
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 6
            SymbolIcon { anchors.verticalCenter: parent.verticalCenter; symbol: "checkmark.circle.fill"; size: 14; color: Tokens.accentText }
            KitText {
                anchors.verticalCenter: parent.verticalCenter
                id: detectedText
                //% "Got it. Your hotkey works."
                text: qsTrId("onboarding.hotkey.detected")
                size: 13
                font.weight: Font.Medium
                color: Tokens.accentText
                Accessible.ignored: true
                // Told as the key is heard, not again as the step comes back with the test passed.
                Announcement {
                    anchors.fill: parent
                    tellsWhenMade: false
                    text: root.check.detected ? detectedText.text : ""
                }
            }
        }
        Column {
            objectName: "instructions"
            visible: !root.check.detected
            width: parent.width
            spacing: 5
            KitText {
                objectName: "prompt"
                visible: root.check.failure === ""
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                //% "Hold"
                text: qsTrId("onboarding.hotkey.holdPrompt") + " " + root.check.selectedKeyName + " "
                      //% "to check that Velmo hears it."
                      + qsTrId("onboarding.hotkey.waiting")
                size: 13
                inkOpacity: 0.55
            }
            KitText {
                id: hintText
                objectName: "hint"
                visible: root.check.hintVisible
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width, 380)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                //% "Nothing yet. Press the key shown above, or choose another one."
                text: qsTrId("onboarding.hotkey.hint")
                size: 13
                color: Tokens.goldText
            }
            KitText {
                id: failureText
                objectName: "failure"
                visible: root.check.failure !== ""
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width, 400)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                //% "Choose another key, or continue and set one later in Settings."
                text: root.check.failure + " " + qsTrId("onboarding.hotkey.failureAdvice")
                size: 13
                color: Tokens.dangerText
                Accessible.ignored: true
                Announcement { anchors.fill: parent; text: root.check.failure !== "" ? parent.text : "" }
            }
        }
    }
}
