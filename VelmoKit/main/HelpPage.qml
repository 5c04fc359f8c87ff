import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmo.Ui
import Velmo.Ui.Kit
import Velmo.Main

// Help: the two ways of writing with the user's own hotkey, the shortcuts, the state of
// the two permissions with the way to Settings, and a mail to support.
ScrollingPage {
    id: root

    property alias mainWindow: help.mainWindow

    HelpPageModel { id: help }

    // Less margin in a narrow (tiled) window, so the cards keep room for their rows.
    readonly property real sideMargin: Kit.pageSideMargin(availableWidth)

    ColumnLayout {
        objectName: "pageColumn"
        width: Math.min(root.availableWidth, Kit.pageColumnMaxWidth)
        x: (root.availableWidth - width) / 2
        spacing: 32

        AppPageHeader {
            Layout.fillWidth: true
            Layout.leftMargin: root.sideMargin
            Layout.rightMargin: root.sideMargin
            Layout.topMargin: 40
            //% "Velmo Rire · Help"
            eyebrow: qsTrId("help.eyebrow")
            //% "How to Use Velmo"
            title: qsTrId("help.title")
            //% "Dictate, edit selected text, and recover setup when something feels off."
            subtitle: qsTrId("help.subtitle")
        }

        CardView {
            objectName: "dictationCard"
            Layout.fillWidth: true
            Layout.leftMargin: root.sideMargin
            Layout.rightMargin: root.sideMargin
            padding: 28
            RowLayout {
                spacing: 14
                IconBubble { systemName: "mic.fill"; tone: Tokens.Info; size: 40; iconSize: 16 }
                ColumnLayout {
                    spacing: 2
                    //% "Dictation Mode"
                    KitText { text: qsTrId("Dictation Mode"); size: 17; font.weight: Font.DemiBold }
                    //% "Voice → polished text"
                    KitText { text: qsTrId("Voice → polished text"); inkOpacity: 0.55 }
                }
            }
            KitText {
                width: parent.width
                //% "Click anywhere you want to type, hold your hotkey, and speak naturally. Velmo Rire transcribes and polishes your speech into clean text, then types it where your cursor is."
                text: qsTrId("Click anywhere you want to type, hold your hotkey, and speak naturally. Velmo Rire transcribes and polishes your speech into clean text, then types it where your cursor is.")
                size: 14
                inkOpacity: 0.55
                wrapMode: Text.WordWrap
            }
            RowLayout {
                spacing: 14
                PhysicalKeycapGroup { mode: help.hotkeyMode; isBreathing: true; size: Kit.Full }
                //% "Hold to speak, release to input"
                KitText { text: qsTrId("help.dictation.holdToSpeak"); inkOpacity: 0.55 }
            }
        }

        CardView {
            objectName: "commandCard"
            Layout.fillWidth: true
            Layout.leftMargin: root.sideMargin
            Layout.rightMargin: root.sideMargin
            padding: 28
            RowLayout {
                spacing: 14
                IconBubble { systemName: "text.bubble.fill"; tone: Tokens.Premium; size: 40; iconSize: 16 }
                ColumnLayout {
                    spacing: 2
                    //% "Command Mode"
                    KitText { text: qsTrId("Command Mode"); size: 17; font.weight: Font.DemiBold }
                    //% "Voice instruction → edit selected text"
                    KitText { text: qsTrId("Voice instruction → edit selected text"); inkOpacity: 0.55 }
                }
            }
            KitText {
                width: parent.width
                //% "Select any text first, then hold your hotkey and speak your instruction. Velmo Rire edits the selected text according to your voice command."
                text: qsTrId("Select any text first, then hold your hotkey and speak your instruction. Velmo Rire edits the selected text according to your voice command.")
                size: 14
                inkOpacity: 0.55
                wrapMode: Text.WordWrap
            }
            ColumnLayout {
                spacing: 8
                //% "Try saying:"
                KitText { text: qsTrId("help.command.trySaying"); font.weight: Font.Medium; inkOpacity: 0.55 }
                Row {
                    spacing: 8
                    Repeater {
                        //% "Translate to English"
                        model: [qsTrId("help.command.example.translate"),
                                //% "Make it shorter"
                                qsTrId("help.command.example.shorter"),
                                //% "Fix the grammar"
                                qsTrId("help.command.example.grammar")]
                        delegate: Rectangle {
                            required property string modelData
                            implicitWidth: example.implicitWidth + 20
                            implicitHeight: example.implicitHeight + 10
                            radius: height / 2
                            color: Tokens.withOpacity(Tokens.gold, 0.06)
                            KitText {
                                id: example
                                anchors.centerIn: parent
                                text: parent.modelData
                                font.weight: Font.Medium
                                color: Tokens.goldText
                            }
                        }
                    }
                }
            }
        }

        CardView {
            objectName: "shortcutsCard"
            Layout.fillWidth: true
            Layout.leftMargin: root.sideMargin
            Layout.rightMargin: root.sideMargin
            padding: 28
            //% "Shortcuts & Tips"
            SectionLabel { title: qsTrId("help.shortcuts.title"); icon: "lightbulb"; tone: Tokens.Info }
            ColumnLayout {
                spacing: 14
                //% "Hold to dictate; with text selected, speak an instruction"
                ShortcutRow { objectName: "hotkeyShortcut"; keys: help.hotkeyKeys; description: qsTrId("shortcut.holdToSpeak") }
                //% "Switch the output language while recording"
                ShortcutRow { keys: ["Shift"]; description: qsTrId("shortcut.switchLanguage") }
                //% "Cancel recording"
                ShortcutRow { keys: ["Esc"]; description: qsTrId("shortcut.cancelRecording") }
            }
        }

        CardView {
            objectName: "troubleshootingCard"
            Layout.fillWidth: true
            Layout.leftMargin: root.sideMargin
            Layout.rightMargin: root.sideMargin
            Layout.bottomMargin: 40
            padding: 28
            //% "Troubleshooting"
            SectionLabel { title: qsTrId("help.troubleshooting.title"); icon: "wrench.and.screwdriver"; tone: Tokens.Info }
            ColumnLayout {
                width: parent.width
                spacing: 14
                PermissionStatus {
                    icon: "mic.fill"
                    //% "Microphone"
                    title: qsTrId("permission.microphone")
                    granted: help.hasMicPermission
                }
                PermissionStatus {
                    icon: "accessibility"
                    //% "Accessibility"
                    title: qsTrId("permission.accessibility")
                    granted: help.hasAccessibilityPermission
                }
            }
            KitButton {
                objectName: "goToSettings"
                Accessible.name: goToSettingsLabel.text
                visible: help.showsOpenSettings
                width: parent.width
                implicitHeight: settingsRow.implicitHeight + 14
                background: Rectangle { radius: 8; color: Tokens.withOpacity(Tokens.accent, 0.06) }
                contentItem: Item {
                    Row {
                        id: settingsRow
                        anchors.centerIn: parent
                        spacing: 6
                        SymbolIcon { anchors.verticalCenter: parent.verticalCenter; symbol: "gearshape"; size: 11; color: Tokens.accentIcon }
                        //% "Go to Settings to enable permissions"
                        KitText { id: goToSettingsLabel; text: qsTrId("Go to Settings to enable permissions"); font.weight: Font.Medium; color: Tokens.accentText }
                    }
                }
                onClicked: help.openSettings()
            }
            KitButton {
                objectName: "contactSupport"
                focusRadius: 4
                Accessible.name: contactSupportLabel.text
                anchors.horizontalCenter: parent.horizontalCenter
                implicitWidth: contactRow.implicitWidth
                implicitHeight: contactRow.implicitHeight
                topPadding: 4
                contentItem: Item {
                    Row {
                        id: contactRow
                        spacing: 6
                        SymbolIcon { anchors.verticalCenter: parent.verticalCenter; symbol: "envelope"; size: 12; color: Tokens.accentIcon }
                        //% "Contact Support"
                        KitText { id: contactSupportLabel; text: qsTrId("Contact Support"); size: 14; color: Tokens.accentText }
                    }
                }
                onClicked: help.contactSupport()
            }
        }
    }

    // A permission's row: granted in the success tone, else "Not enabled" as a warning.
    component PermissionStatus: StatusRow {
        property bool granted: false
        Layout.fillWidth: true
        //% "Granted"
        readonly property string grantedText: qsTrId("permission.granted")
        //% "Not enabled"
        readonly property string notEnabledText: qsTrId("permission.notEnabled")
        trailing: granted ? grantedText : notEnabledText
        tone: granted ? Tokens.Success : Tokens.Neutral
        trailingTone: granted ? Tokens.Success : Tokens.Warning
    }
}
