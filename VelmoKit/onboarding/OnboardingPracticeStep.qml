import QtQuick
import Velmo.Ui
import Velmo.Ui.Kit
import Velmo.Onboarding

// The practice step: the lesson bar, the lesson's tag and title, what to press for it,
// and the practice editor the real pipeline writes into.
ScrollingPage {
    id: root

    required property OnboardingPractice practice

    showsScrollBar: true

    readonly property color lessonColor: practice.isCommandLesson ? Tokens.gold : Tokens.accent
    // Text in the lesson's colour, readable on the window and the lesson's washes.
    readonly property color lessonText: { Tokens.primaryInk; return Tokens.textInk(lessonColor) }
    readonly property bool live: practice.isSessionLive

    Column {
        width: root.availableWidth

        // One segment per lesson: done, current, still to come.
        Row {
            objectName: "lessonBar"
            x: 72
            topPadding: 14
            bottomPadding: 20
            spacing: 4
            Repeater {
                model: root.practice.lessonCount
                Rectangle {
                    required property int index
                    width: (root.availableWidth - 144 - 4 * (root.practice.lessonCount - 1)) / root.practice.lessonCount
                    height: 3
                    radius: 1.5
                    color: index < root.practice.lesson ? Tokens.accent
                         : index === root.practice.lesson ? Tokens.withOpacity(Tokens.accent, 0.4)
                         : Tokens.withOpacity(Tokens.primaryInk, 0.06)
                }
            }
        }

        Column {
            objectName: "lessonHeader"
            width: parent.width
            spacing: 6
            bottomPadding: 18
            KitText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: root.practice.tag.toUpperCase()
                size: 11
                font.weight: Font.DemiBold
                font.letterSpacing: 0.7
                color: root.lessonText
            }
            KitText {
                width: parent.width - 96
                anchors.horizontalCenter: parent.horizontalCenter
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: root.practice.title
                size: 24
                font.family: Kit.serifFamily
                font.weight: Font.Medium
                font.letterSpacing: -0.35
            }
        }

        // What to press, by lesson.
        Item {
            width: parent.width
            height: guide.height + 20
            Loader {
                id: guide
                anchors.horizontalCenter: parent.horizontalCenter
                width: parent.width
                sourceComponent: [dictationGuide, shiftGuide, commandGuide][root.practice.lesson]
            }
        }

        Column {
            objectName: "lessonInstructions"
            visible: root.practice.lesson === 0
            x: 48
            width: parent.width - 96
            spacing: 8
            bottomPadding: 20
            KitText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                textFormat: Text.MarkdownText
                text: root.practice.instruction
                size: 14
                inkOpacity: 0.8
            }
            KitText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: root.practice.hint
                inkOpacity: 0.55
            }
        }

        // The practice editor's card, with the lesson's placeholder behind the editor.
        Rectangle {
            objectName: "practiceCard"
            x: 48
            width: parent.width - 96
            height: 110
            radius: 16
            color: Tokens.withOpacity(Tokens.primaryInk, 0.02)
            border.width: 0.5
            border.color: Tokens.withOpacity(Tokens.primaryInk, 0.06)
            KitText {
                objectName: "practicePlaceholder"
                visible: root.practice.showsPlaceholder
                x: 20
                y: 20
                width: parent.width - 40
                wrapMode: Text.WordWrap
                text: root.practice.placeholder
                size: 14
                inkOpacity: 0.55 * 0.72
                lineHeightMode: Text.FixedHeight
                lineHeight: Math.ceil(placeholderMetrics.height) + 3
                FontMetrics { id: placeholderMetrics; font.pixelSize: 14; font.family: Kit.roundedFamily }
            }
            PracticeEditor {
                id: editor
                anchors.fill: parent
                anchors.margins: 20
                practice: root.practice
            }
            KitFocusRing { objectName: "practiceFocusRing"; shown: editor.editing; controlRadius: 16 }
            // Coming to the editor tells a reader the lesson (its name and description); a
            // lesson that changes while the editor keeps the keyboard (a reader's Press on
            // the lesson button) is told here instead, once.
            Announcement { id: lessonTold }
            Connections {
                target: root.practice
                function onLessonChanged() {
                    lessonTold.text = ""
                    if (editor.editing)
                        lessonTold.text = root.practice.spokenTitle + ". " + root.practice.spokenInstructions
                }
            }
        }
    }

    Component {
        id: dictationGuide
        Column {
            spacing: 10
            PhysicalKeycapGroup {
                anchors.horizontalCenter: parent.horizontalCenter
                mode: root.practice.hotkeyMode
                isPressed: root.live
                isBreathing: root.practice.gesturePulse && !root.live
            }
            KitText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: root.practice.hotkeyAction.toUpperCase()
                size: 11
                font.weight: Font.DemiBold
                font.letterSpacing: 0.6
                color: root.live ? Tokens.accentText : root.lessonText
            }
        }
    }

    Component {
        id: shiftGuide
        Column {
            spacing: 26
            KitText {
                objectName: "sessionLanguage"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                topPadding: 6
                bottomPadding: 6
                text: root.practice.sessionLanguageName
                size: 38
                font.weight: Font.DemiBold
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 23
                color: root.practice.lessonTwoShiftSucceeded ? Tokens.accentText : Tokens.primaryInk
                Accessible.name: text
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 16
                PhysicalKeycapGroup {
                    anchors.verticalCenter: parent.verticalCenter
                    mode: root.practice.hotkeyMode
                    isPressed: root.live
                    isBreathing: root.practice.gesturePulse && !root.live && !root.practice.lessonTwoShiftSucceeded
                }
                KitText {
                    anchors.verticalCenter: parent.verticalCenter
                    //% "while holding"
                    text: qsTrId("onboarding.lesson2.whileHolding").toUpperCase()
                    size: 9
                    font.weight: Font.DemiBold
                    font.letterSpacing: 0.5
                    inkOpacity: 0.55
                }
                PhysicalKeycap {
                    anchors.verticalCenter: parent.verticalCenter
                    label: "⇧"
                    caption: "shift"
                    keyWidth: 74
                    isPressed: root.practice.lessonTwoShiftSucceeded
                    isBreathing: root.practice.gesturePulse && root.live && !root.practice.lessonTwoShiftSucceeded
                }
            }
        }
    }

    Component {
        id: commandGuide
        Column {
            spacing: 12
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 18
                // "Select text in the box"
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 214
                    height: selectRow.implicitHeight + 18
                    radius: height / 2
                    color: Tokens.withOpacity(root.lessonColor, 0.08)
                    border.width: 0.7
                    border.color: Tokens.withOpacity(root.lessonColor, 0.18)
                    Row {
                        id: selectRow
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8
                        SymbolIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            symbol: "cursorarrow.click"
                            size: 12
                            color: { Tokens.primaryInk; return Tokens.iconInk(root.lessonColor) }
                        }
                        KitText {
                            anchors.verticalCenter: parent.verticalCenter
                            //% "Select text in the box"
                            text: qsTrId("onboarding.lesson3.selectPrompt").toUpperCase()
                            size: 10
                            font.weight: Font.DemiBold
                            font.letterSpacing: 0.35
                            color: root.lessonText
                        }
                    }
                }
                // "then", over a dashed line.
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    KitText {
                        anchors.horizontalCenter: parent.horizontalCenter
                        //% "then"
                        text: qsTrId("onboarding.lesson3.then").toUpperCase()
                        size: 9
                        font.weight: Font.DemiBold
                        font.letterSpacing: 0.5
                        inkOpacity: 0.55
                    }
                    Row {
                        spacing: 3
                        Repeater {
                            model: 7
                            Rectangle { width: 3; height: 1; color: Tokens.withOpacity(Tokens.gold, 0.45) }
                        }
                    }
                }
                PhysicalKeycapGroup {
                    anchors.verticalCenter: parent.verticalCenter
                    mode: root.practice.hotkeyMode
                    isPressed: root.live
                    isBreathing: root.practice.gesturePulse && !root.live
                }
            }
            // "Try saying: make it more formal"
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 360
                height: exampleRow.implicitHeight + 14
                radius: height / 2
                color: Tokens.withOpacity(root.lessonColor, 0.13)
                border.width: 0.8
                border.color: Tokens.withOpacity(root.lessonColor, 0.28)
                Row {
                    id: exampleRow
                    anchors.centerIn: parent
                    spacing: 8
                    KitText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "“"
                        size: 14
                        font.weight: Font.DemiBold
                        color: root.lessonText
                    }
                    KitText {
                        anchors.verticalCenter: parent.verticalCenter
                        //% "Try saying"
                        text: qsTrId("onboarding.lesson3.example.label").toUpperCase()
                        size: 10
                        font.weight: Font.DemiBold
                        font.letterSpacing: 0.35
                        color: root.lessonText
                    }
                    KitText {
                        anchors.verticalCenter: parent.verticalCenter
                        //% "make it more formal"
                        text: qsTrId("onboarding.lesson3.example.command")
                        size: 13
                        font.weight: Font.Medium
                        inkOpacity: 0.86
                    }
                }
            }
        }
    }
}
