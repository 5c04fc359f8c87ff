import QtQuick
import Velmo.Bubble
import Velmo.Ui
import Velmo.Ui.Kit

// The bubble's content, filling its 540 x 220 window: the capsule row at the bottom
// centre (hint, capsule, hint) and, for a message, the card above it. Everything shown is
// a property of the view model; this file only lays out and animates.
Item {
    id: root
    required property BubbleViewModel viewModel
    readonly property BubbleViewModel vm: viewModel
    readonly property bool strong: vm.increasedContrast
    // A change of interaction type (dictation teal, command amber) blends over 0.28 s.
    property color accent: vm.accent
    Behavior on accent { ColorAnimation { duration: 280; easing.type: Easing.InOutQuad } }
    // What the card and the hints show. Each keeps its last text while it fades out, so a
    // card or hint that goes away does not empty first.
    property string cardMessage
    property var cardSuggestions: []
    property string leftHintKey
    property string leftHintTitle
    property string rightHintKey
    property string rightHintTitle
    Binding on cardMessage { when: root.vm.showsMessageCard; value: root.vm.messageText; restoreMode: Binding.RestoreNone }
    Binding on cardSuggestions { when: root.vm.showsMessageCard; value: root.vm.suggestions; restoreMode: Binding.RestoreNone }
    Binding on leftHintKey { when: root.vm.leftHintKey.length > 0; value: root.vm.leftHintKey; restoreMode: Binding.RestoreNone }
    Binding on leftHintTitle { when: root.vm.leftHintKey.length > 0; value: root.vm.leftHintTitle; restoreMode: Binding.RestoreNone }
    Binding on rightHintKey { when: root.vm.rightHintKey.length > 0; value: root.vm.rightHintKey; restoreMode: Binding.RestoreNone }
    Binding on rightHintTitle { when: root.vm.rightHintKey.length > 0; value: root.vm.rightHintTitle; restoreMode: Binding.RestoreNone }
    // Set once the bubble is on screen: the capsule row grows and fades in.
    property bool hasAppeared: false
    // Everything the bubble draws lies on these, each a rounded rectangle while visible:
    // where no compositing manager runs, the window is cut to them.
    readonly property list<Item> drawnParts: [card, capsule, leftHint, rightHint]

    function tinted(color, opacity) { return Qt.rgba(color.r, color.g, color.b, opacity) }
    function white(opacity) { return Qt.rgba(1, 1, 1, opacity) }

    width: 540
    height: 220
    Component.onCompleted: hasAppeared = true

    // The message card, 10 above the capsule.
    Rectangle {
        id: card
        objectName: "messageCard"
        width: 286
        height: cardContent.implicitHeight + 26
        anchors.horizontalCenter: parent.horizontalCenter
        y: root.height - 50 - height + (root.vm.showsMessageCard ? 0 : 3)
        visible: opacity > 0
        opacity: root.vm.showsMessageCard ? 1 : 0
        scale: root.vm.showsMessageCard ? 1 : 0.98
        transformOrigin: Item.Bottom
        radius: 18
        color: root.tinted(Tokens.bubbleCardSurface, root.vm.surfaceOpacity)
        border.width: root.strong ? 0.9 : 0.6
        border.color: root.white(root.strong ? 0.22 : 0.12)
        // From the top-left corner to the bottom-right one: on a card this much wider than
        // high, close to left to right.
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: root.tinted(root.vm.messageTint, root.strong ? 0.1 : 0.065) }
            GradientStop { position: 0.5; color: root.white(root.strong ? 0.055 : 0.035) }
            GradientStop { position: 1.0; color: "transparent" }
        }
        // A reader reads the message with the suggestions as its description, and is told
        // it as the card shows and again when it changes while shown.
        Accessible.role: Accessible.Grouping
        Accessible.name: root.cardMessage
        Accessible.description: root.cardSuggestions.length > 0 ? root.vm.trySayingText + " " + root.cardSuggestions.join(", ") : ""
        Announcement { text: root.cardMessage }
        Behavior on opacity { NumberAnimation { duration: 340; easing.type: Easing.OutCubic } }
        Behavior on y { NumberAnimation { duration: 340; easing.type: Easing.OutCubic } }
        Behavior on scale { NumberAnimation { duration: 340; easing.type: Easing.OutCubic } }

        // The card's surface under the tint gradient above.
        Rectangle {
            z: -1
            anchors.fill: parent
            radius: parent.radius
            color: root.tinted(Tokens.bubbleCardSurface, root.vm.surfaceOpacity)
        }

        Column {
            id: cardContent
            x: 16
            y: 13
            width: parent.width - 32
            spacing: 8

            Row {
                spacing: 9
                Rectangle {
                    y: messageText.font.pixelSize / 2 - 1
                    width: 4
                    height: 4
                    radius: 2
                    color: root.tinted(root.vm.messageTint, root.strong ? 1 : 0.88)
                }
                Text {
                    font.family: root.vm.fontFamily
                    id: messageText
                    objectName: "messageText"
                    width: cardContent.width - 13
                    text: root.cardMessage
                    font.pixelSize: 13
                    color: root.white(root.vm.textOpacity)
                    wrapMode: Text.Wrap
                    // The longest message names its way out last: it is never cut off.
                    maximumLineCount: 4
                    elide: Text.ElideRight
                }
            }

            Column {
                visible: root.cardSuggestions.length > 0
                leftPadding: 13
                spacing: 4
                Text {
                    font.family: root.vm.fontFamily
                    topPadding: 2
                    text: root.vm.trySayingText
                    font.pixelSize: 13
                    color: root.white(root.strong ? 0.7 : 0.56)
                }
                Repeater {
                    model: root.cardSuggestions
                    Row {
                        required property string modelData
                        spacing: 8
                        Text {
                            font.family: root.vm.fontFamily
                            text: "·"
                            font.pixelSize: 13
                            font.weight: Font.Medium
                            color: root.tinted(root.accent, root.strong ? 0.95 : 0.78)
                        }
                        Text {
                            font.family: root.vm.fontFamily
                            width: cardContent.width - 40
                            text: parent.modelData
                            font.pixelSize: 13
                            color: root.white(root.strong ? 0.82 : 0.72)
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                    }
                }
            }
        }
    }

    // Hint, capsule, hint: 140 + 14 + 216 + 14 + 140, at the bottom centre.
    Row {
        id: capsuleRow
        objectName: "capsuleRow"
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 14
        opacity: root.hasAppeared ? 1 : 0
        transform: Scale {
            origin.x: capsuleRow.width / 2
            origin.y: capsuleRow.height
            xScale: root.hasAppeared || root.vm.reduceMotion ? 1 : 0.62
            yScale: root.hasAppeared || root.vm.reduceMotion ? 1 : 0.92
            Behavior on xScale { NumberAnimation { duration: 360; easing.type: Easing.OutBack; easing.overshoot: 0.6 } }
            Behavior on yScale { NumberAnimation { duration: 360; easing.type: Easing.OutBack; easing.overshoot: 0.6 } }
        }
        Behavior on opacity { NumberAnimation { duration: 360; easing.type: Easing.OutCubic } }

        Item {
            width: 140
            height: 40
            BubbleSideHintCluster {
                id: leftHint
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                objectName: "leftHint"
                keyName: root.leftHintKey
                title: root.leftHintTitle
                accent: root.accent
                reduceTransparency: root.vm.reduceTransparency
                highContrast: root.strong
                fontFamily: root.vm.fontFamily
                visible: opacity > 0
                opacity: root.vm.leftHintKey.length > 0 ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.InOutQuad } }
            }
        }

        Rectangle {
            id: capsule
            objectName: "capsule"
            // What the bubble is doing, for a reader: a status that changes with the state
            // only, never with the waveform's frames.
            Accessible.role: Accessible.StatusBar
            Accessible.name: root.vm.statusText
            // Told as it changes: the bubble never has the keyboard, so a reader would not
            // speak the status's new name.
            Announcement { text: root.vm.statusText }
            width: 216
            height: 40
            radius: 20
            clip: true
            // The surface and its sheen are drawn by the picture below.
            color: "transparent"

            // The surface, and the sheen over it, stronger in the accent while processing.
            // The sheen runs from the top-left corner to the bottom-right one; across a pill
            // five times as wide as it is high that is nearly left to right.
            CapsuleSurface {
                anchors.fill: parent
                radius: parent.radius
                color: root.tinted(Tokens.bubbleSurface, root.vm.surfaceOpacity)
                sheenLeft: root.white(root.strong ? 0.075 : 0.045)
                sheenMiddle: root.tinted(root.accent, root.vm.isProcessing ? 0.07 : 0.045)
                sheenRight: "transparent"
            }

            CapsuleProgressWash {
                anchors.fill: parent
                opacity: root.vm.isProcessing ? 1 : 0
                visible: opacity > 0
                // A change of mode cross-fades over 0.24 s.
                Behavior on opacity { NumberAnimation { duration: 240; easing.type: Easing.InOutQuad } }
                accent: root.accent
                accentLight: root.vm.accentLight
                reduceMotion: root.vm.reduceMotion
                offset: root.vm.washOffset
            }

            // Listening and every other mode: the waveform and the badge.
            Row {
                objectName: "listeningContent"
                opacity: !root.vm.isProcessing ? 1 : 0
                visible: opacity > 0
                // A change of mode cross-fades over 0.24 s.
                Behavior on opacity { NumberAnimation { duration: 240; easing.type: Easing.InOutQuad } }
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 14

                VoiceWaveform {
                    width: 114
                    height: 22
                    viewModel: root.vm
                    barColor: root.vm.barColor
                }

                Item {
                    width: 58
                    height: 22
                    Rectangle {
                        anchors.fill: parent
                        radius: height / 2
                        color: root.tinted(Tokens.bubbleCardSurface, 0.92)
                        border.width: root.strong ? 0.8 : 0.5
                        border.color: root.tinted(root.accent, root.strong ? 0.55 : 0.32)
                        Rectangle {
                            anchors.fill: parent
                            radius: parent.radius
                            color: root.tinted(root.accent, root.strong ? 0.2 : 0.13)
                            Behavior on color { ColorAnimation { duration: 220 } }
                        }
                    }
                    Text {
                        id: badgeText
                        objectName: "badgeLabel"
                        // Rises as a new label counts in: the old one lifts away, the new one
                        // comes up from below, 0.18 s in all.
                        property real rise: 0
                        font.family: root.vm.fontFamily
                        width: root.vm.isCommand ? parent.width - 8 : 36
                        anchors.centerIn: parent
                        anchors.horizontalCenterOffset: root.vm.isCommand ? 0 : -5
                        anchors.verticalCenterOffset: rise
                        horizontalAlignment: Text.AlignHCenter
                        text: root.vm.badgeLabel
                        Behavior on text {
                            enabled: !root.vm.reduceMotion
                            SequentialAnimation {
                                ParallelAnimation {
                                    NumberAnimation { target: badgeText; property: "opacity"; to: 0; duration: 90; easing.type: Easing.InQuad }
                                    NumberAnimation { target: badgeText; property: "rise"; to: -4; duration: 90; easing.type: Easing.InQuad }
                                }
                                PropertyAction { target: badgeText; property: "rise"; value: 4 }
                                PropertyAction {}
                                ParallelAnimation {
                                    NumberAnimation { target: badgeText; property: "opacity"; to: 1; duration: 90; easing.type: Easing.OutQuad }
                                    NumberAnimation { target: badgeText; property: "rise"; to: 0; duration: 90; easing.type: Easing.OutQuad }
                                }
                            }
                        }
                        font.pixelSize: root.vm.isCommand ? 11 : 12
                        font.weight: Font.DemiBold
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 9
                        maximumLineCount: 1
                        color: root.white(root.vm.textOpacity)
                    }
                    Text {
                        font.family: root.vm.fontFamily
                        visible: !root.vm.isCommand
                        width: 10
                        anchors.centerIn: parent
                        anchors.horizontalCenterOffset: 21
                        anchors.verticalCenterOffset: -0.5
                        horizontalAlignment: Text.AlignHCenter
                        text: "⇧"
                        font.pixelSize: 9
                        font.weight: Font.DemiBold
                        color: root.accent
                        opacity: root.vm.showsShiftGlyph ? (root.strong ? 0.95 : 0.72) : 0
                        Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.InOutQuad } }
                    }
                }
            }

            // Processing: the status text at the left, the breathing dot at the right.
            Item {
                objectName: "processingContent"
                opacity: root.vm.isProcessing ? 1 : 0
                visible: opacity > 0
                // A change of mode cross-fades over 0.24 s.
                Behavior on opacity { NumberAnimation { duration: 240; easing.type: Easing.InOutQuad } }
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 14
                Text {
                    font.family: root.vm.fontFamily
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 12
                    text: root.vm.processingText
                    font.pixelSize: 12
                    font.weight: Font.Medium
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: root.white(root.vm.textOpacity)
                }
                ProcessingDot {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    accent: root.accent
                    dotOpacity: root.vm.dotOpacity
                }
            }

            // The edge, over everything inside: white at the top-left turning to the accent
            // at the bottom-right, and a faint light along the top that fades out by the
            // middle.
            GradientOutline {
                objectName: "capsuleBorder"
                anchors.fill: parent
                radius: parent.radius
                strokeWidth: root.strong ? 0.9 : 0.6
                from: root.white(root.strong ? 0.22 : 0.12)
                to: root.tinted(root.accent, root.strong ? 0.3 : 0.18)
            }
            GradientOutline {
                objectName: "capsuleHighlight"
                anchors.fill: parent
                radius: parent.radius
                strokeWidth: 0.5
                from: root.white(root.strong ? 0.1 : 0.07)
                to: "transparent"
                start: Qt.point(0.5, 0)
                end: Qt.point(0.5, 0.5)
            }
        }

        Item {
            width: 140
            height: 40
            BubbleSideHintCluster {
                id: rightHint
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                objectName: "rightHint"
                keyName: root.rightHintKey
                title: root.rightHintTitle
                accent: root.accent
                reduceTransparency: root.vm.reduceTransparency
                highContrast: root.strong
                fontFamily: root.vm.fontFamily
                visible: opacity > 0
                opacity: root.vm.rightHintKey.length > 0 ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.InOutQuad } }
            }
        }
    }
}
