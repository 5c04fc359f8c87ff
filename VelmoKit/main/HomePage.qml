import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmo.Ui
import Velmo.Ui.Kit
import Velmo.Main

// Home: the greeting, what the week's dictation gave, the readiness chips and, while a
// permission is missing, the way to Settings.
ScrollingPage {
    id: root

    property alias mainWindow: home.mainWindow

    HomePageModel { id: home }

    // Less margin in a narrow (tiled) window, so the cards keep room for their rows.
    readonly property real sideMargin: Kit.pageSideMargin(availableWidth)

    ColumnLayout {
        objectName: "pageColumn"
        width: Math.min(root.availableWidth, Kit.pageColumnMaxWidth)
        x: (root.availableWidth - width) / 2
        spacing: 24

        AppPageHeader {
            Layout.fillWidth: true
            Layout.leftMargin: root.sideMargin
            Layout.rightMargin: root.sideMargin
            Layout.topMargin: 40
            //% "Velmo Rire · Home"
            eyebrow: qsTrId("home.eyebrow")
            title: home.greeting
            //% "Voice in. Polished writing out."
            subtitle: qsTrId("home.subtitle")
        }

        CardView {
            objectName: "valueCard"
            Layout.fillWidth: true
            Layout.leftMargin: root.sideMargin
            Layout.rightMargin: root.sideMargin
            padding: 28

            KitText {
                //% "This week"
                text: qsTrId("home.value.eyebrow").toUpperCase()
                size: 11
                font.weight: Font.DemiBold
                font.letterSpacing: 0.7
                inkOpacity: 0.55
            }
            RowLayout {
                width: parent.width
                spacing: 10
                Accessible.name: home.wordCountAccessibleName
                KitText {
                    objectName: "wordCount"
                    // As wide as the figure needs, at most 0.7 of the row; a longer figure
                    // shrinks (down to 0.7 of its size) instead of wrapping.
                    Layout.preferredWidth: Math.min(figureMetrics.advanceWidth + 2, parent.width * 0.7)
                    TextMetrics { id: figureMetrics; font.family: Kit.roundedFamily; font.pixelSize: 44; font.weight: Font.Bold; text: home.wordCount }
                    text: home.wordCount
                    size: 44
                    font.weight: Font.Bold
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 31
                    maximumLineCount: 1
                }
                KitText {
                    Layout.alignment: Qt.AlignBaseline
                    text: home.wordsWrittenLabel
                    size: 14
                    inkOpacity: 0.55
                }
                Item { Layout.fillWidth: true }
            }
            KitText {
                objectName: "summary"
                width: parent.width
                text: home.summary
                size: 14
                inkOpacity: 0.55
                wrapMode: Text.WordWrap
            }
            Row {
                spacing: 10
                Repeater {
                    model: home.chips
                    delegate: Rectangle {
                        required property var modelData
                        ToneColors { id: chipTone; tone: modelData.tone }
                        implicitWidth: chipRow.implicitWidth + 20
                        implicitHeight: chipRow.implicitHeight + 12
                        radius: height / 2
                        color: chipTone.fill
                        Accessible.name: modelData.title
                        Row {
                            id: chipRow
                            anchors.centerIn: parent
                            spacing: 5
                            SymbolIcon { anchors.verticalCenter: parent.verticalCenter; symbol: modelData.symbol; size: 10; color: chipTone.icon }
                            KitText { text: modelData.title; size: 13; font.weight: Font.Medium; inkOpacity: 0.78 }
                        }
                    }
                }
            }
        }

        CardView {
            objectName: "nextStepCard"
            visible: !home.permissionsReady
            Layout.fillWidth: true
            Layout.leftMargin: root.sideMargin
            Layout.rightMargin: root.sideMargin
            Layout.bottomMargin: 40
            padding: 28

            RowLayout {
                width: parent.width
                spacing: 14
                ToneColors { id: warning; tone: Tokens.Warning }
                SymbolIcon { symbol: "exclamationmark.triangle.fill"; size: 13; color: warning.icon }
                KitText {
                    Layout.fillWidth: true
                    //% "Finish permissions to start using Velmo Rire."
                    text: qsTrId("home.next.fixSetup")
                    size: 14
                    inkOpacity: 0.55
                    wrapMode: Text.WordWrap
                }
                KitButton {
                    objectName: "openSettings"
                    focusRadius: 4
                    Accessible.name: openLabel.text
                    implicitWidth: openLabel.implicitWidth
                    implicitHeight: openLabel.implicitHeight
                    contentItem: KitText {
                        id: openLabel
                        //% "Open Settings →"
                        text: qsTrId("home.next.openSettings")
                        font.weight: Font.Medium
                        color: Tokens.accentText
                    }
                    onClicked: home.openSettings()
                }
            }
        }
    }
}
