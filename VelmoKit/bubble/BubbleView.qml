import QtQuick
import Velmo.Bubble
import Velmo.Ui

// The bubble's content, filling its 540 x 220 window: the capsule row at the bottom
// centre (hint, capsule, hint) and, for a message, the card above it. Everything shown is
// a property of the view model; this file only lays out and animates.
Item {
    id: root
    required property BubbleViewModel viewModel
    readonly property BubbleViewModel vm: viewModel
    readonly property bool strong: vm.increasedContrast
    readonly property color accent: vm.accent
    // Set once the bubble is on screen: the capsule row grows and fades in.
    property bool hasAppeared: false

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
        gradient: Gradient {
            GradientStop { position: 0.0; color: root.tinted(root.vm.messageTint, root.strong ? 0.1 : 0.065) }
            GradientStop { position: 0.5; color: root.white(root.strong ? 0.055 : 0.035) }
            GradientStop { position: 1.0; color: "transparent" }
        }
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
                    id: messageText
                    width: cardContent.width - 13
                    text: root.vm.messageText
                    font.pixelSize: 13
                    color: root.white(root.vm.textOpacity)
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
            }

            Column {
                visible: root.vm.suggestions.length > 0
                leftPadding: 13
                spacing: 4
                Text {
                    topPadding: 2
                    text: root.vm.trySayingText
                    font.pixelSize: 13
                    color: root.white(root.strong ? 0.7 : 0.56)
                }
                Repeater {
                    model: root.vm.suggestions
                    Row {
                        required property string modelData
                        spacing: 8
                        Text {
                            text: "·"
                            font.pixelSize: 13
                            font.weight: Font.Medium
                            color: root.tinted(root.accent, root.strong ? 0.95 : 0.78)
                        }
                        Text {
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
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                keyName: root.vm.leftHintKey
                title: root.vm.leftHintTitle
                accent: root.accent
                reduceTransparency: root.vm.reduceTransparency
                highContrast: root.strong
                visible: opacity > 0
                opacity: root.vm.leftHintKey.length > 0 ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.InOutQuad } }
            }
        }

        Rectangle {
            id: capsule
            width: 216
            height: 40
            radius: 20
            clip: true
            color: root.tinted(Tokens.bubbleSurface, root.vm.surfaceOpacity)
            border.width: root.strong ? 0.9 : 0.6
            border.color: root.tinted(root.accent, root.strong ? 0.3 : 0.18)

            // The sheen over the surface, stronger in the accent while processing.
            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                gradient: Gradient {
                    GradientStop { position: 0.0; color: root.white(root.strong ? 0.075 : 0.045) }
                    GradientStop { position: 0.5; color: root.tinted(root.accent, root.vm.isProcessing ? 0.07 : 0.045) }
                    GradientStop { position: 1.0; color: "transparent" }
                }
                Behavior on opacity { NumberAnimation { duration: 240 } }
            }

            CapsuleProgressWash {
                anchors.fill: parent
                visible: root.vm.isProcessing
                accent: root.accent
                accentLight: root.vm.accentLight
                reduceMotion: root.vm.reduceMotion
                offset: root.vm.washOffset
            }

            // Listening and every other mode: the waveform and the badge.
            Row {
                visible: !root.vm.isProcessing
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 14

                VoiceWaveform {
                    width: 114
                    height: 22
                    barHeights: root.vm.barHeights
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
                        width: root.vm.isCommand ? parent.width - 8 : 36
                        anchors.centerIn: parent
                        anchors.horizontalCenterOffset: root.vm.isCommand ? 0 : -5
                        horizontalAlignment: Text.AlignHCenter
                        text: root.vm.badgeLabel
                        font.pixelSize: root.vm.isCommand ? 11 : 12
                        font.weight: Font.DemiBold
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 9
                        maximumLineCount: 1
                        color: root.white(root.vm.textOpacity)
                    }
                    Text {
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
                visible: root.vm.isProcessing
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 14
                Text {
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
        }

        Item {
            width: 140
            height: 40
            BubbleSideHintCluster {
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                keyName: root.vm.rightHintKey
                title: root.vm.rightHintTitle
                accent: root.accent
                reduceTransparency: root.vm.reduceTransparency
                highContrast: root.strong
                visible: opacity > 0
                opacity: root.vm.rightHintKey.length > 0 ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.InOutQuad } }
            }
        }
    }
}
