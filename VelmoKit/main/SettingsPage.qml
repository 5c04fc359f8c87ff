import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmo.Ui
import Velmo.Ui.Kit
import Velmo.Main

// Settings: the push-to-talk key and its editor, the profile name (saved as the user
// types) and the system card (permissions, microphone, bubble position, open at login,
// taskbar, updates).
ScrollingPage {
    id: root

    property alias mainWindow: settings.mainWindow
    readonly property alias hotkeyEditor: hotkeyEditor

    SettingsPageModel {
        id: settings
        shown: root.Window.window !== null && root.Window.window.visible
    }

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
            //% "Velmo Rire · Settings"
            eyebrow: qsTrId("settings.eyebrow")
            //% "Settings"
            title: qsTrId("sidebar.settings")
            //% "Tune the setup you use every day."
            subtitle: qsTrId("settings.subtitle")
        }

        CardView {
            objectName: "shortcutCard"
            Layout.fillWidth: true
            Layout.leftMargin: root.sideMargin
            Layout.rightMargin: root.sideMargin
            padding: 28

            SectionLabel {
                //% "Shortcut"
                title: qsTrId("settings.shortcut")
                icon: "keyboard"
                //% "The key you hold while you speak"
                subtitle: qsTrId("settings.shortcut.subtitle")
                tone: Tokens.Info
            }
            PreferenceRow {
                objectName: "currentShortcut"
                width: parent.width
                icon: "keyboard"
                //% "Current shortcut"
                title: qsTrId("settings.shortcut.current")
                subtitle: settings.hotkeyStatusText
                tone: settings.hotkeyStatusTone
                trailing: Row {
                    spacing: 14
                    HotkeySummary { anchors.verticalCenter: parent.verticalCenter; mode: settings.hotkeyMode }
                    SubtleActionButton {
                        objectName: "changeShortcut"
                        anchors.verticalCenter: parent.verticalCenter
                        //% "Change…"
                        text: qsTrId("action.change")
                        fill: "transparent"
                        onClicked: hotkeyEditor.open()
                    }
                }
            }
            KitText {
                objectName: "fnHint"
                visible: settings.showsFnHint
                width: parent.width
                //% "Fn never reaches Linux, so this shortcut is the Right Ctrl key. Hold it, speak, and let go."
                text: qsTrId("settings.shortcut.fnHint")
                size: 14
                inkOpacity: 0.55
                wrapMode: Text.WordWrap
            }
        }

        CardView {
            objectName: "profileCard"
            Layout.fillWidth: true
            Layout.leftMargin: root.sideMargin
            Layout.rightMargin: root.sideMargin
            padding: 28

            SectionLabel {
                //% "Profile"
                title: qsTrId("settings.profile.title")
                icon: "person.crop.circle"
                //% "Personal context used by Velmo Rire"
                subtitle: qsTrId("settings.profile.subtitle")
                tone: Tokens.Info
            }
            Column {
                width: parent.width
                spacing: 6
                PreferenceRow {
                    width: parent.width
                    icon: "person"
                    //% "Name"
                    title: qsTrId("settings.profile.name")
                    //% "Shown in prompts and account surfaces"
                    subtitle: qsTrId("settings.profile.name.subtitle")
                    tone: Tokens.Info
                    trailing: KitTextField {
                        objectName: "profileName"
                        Accessible.name: qsTrId("settings.profile.name.placeholder")
                        width: 220
                        leftPadding: 12
                        rightPadding: 12
                        topPadding: 7
                        bottomPadding: 7
                        horizontalAlignment: TextInput.AlignRight
                        focusRadius: height / 2
                        font.family: Kit.roundedFamily
                        font.pixelSize: 13
                        font.weight: Font.Medium
                        //% "Your name"
                        placeholderText: qsTrId("settings.profile.name.placeholder")
                        text: settings.profileName
                        onTextEdited: settings.profileName = text
                        onAccepted: settings.saveProfileNameNow()
                        background: Rectangle {
                            radius: height / 2
                            color: Tokens.withOpacity(Tokens.primaryInk, 0.045)
                            border.width: 0.7
                            border.color: Tokens.withOpacity(Tokens.primaryInk, 0.055)
                        }
                    }
                }
                NoticeBanner {
                    objectName: "profileSaveStatus"
                    // ProfileNameSaver.Status: failed, idle, saving, saved.
                    readonly property int status: settings.profileSaveStatus
                    visible: status !== 1
                    width: parent.width
                    //% "Saving…"
                    message: status === 0 ? settings.profileSaveMessage : status === 2 ? qsTrId("profile.saving")
                                                                                           //% "Saved"
                                                                                           : qsTrId("profile.saved")
                    icon: status === 2 ? "arrow.triangle.2.circlepath" : ""
                    tone: status === 0 ? Tokens.Error : status === 3 ? Tokens.Success : Tokens.Info
                    actionTitle: "Retry"
                    hasAction: status === 0
                    // A failure and "Saved" are told as they appear.
                    announces: status === 0 || status === 3
                    onActionTriggered: settings.saveProfileNameNow()
                }
            }
        }

        CardView {
            objectName: "systemCard"
            Layout.fillWidth: true
            Layout.leftMargin: root.sideMargin
            Layout.rightMargin: root.sideMargin
            Layout.bottomMargin: 40
            padding: 28

            SectionLabel {
                title: "System"
                icon: "gearshape.2"
                subtitle: "Permissions, microphone status, startup, taskbar, and updates"
                tone: Tokens.Info
            }
            PreferenceRow {
                objectName: "readiness"
                width: parent.width
                icon: settings.readiness.icon
                //% "Permissions"
                title: qsTrId("home.readiness.permissions.title")
                subtitle: settings.readiness.subtitle
                tone: settings.readiness.tone
                trailing: StatusBadge {
                    objectName: "readinessBadge"
                    title: settings.readiness.badge
                    tone: settings.readiness.tone
                }
            }
            Column {
                objectName: "recovery"
                visible: !settings.permissionsReady
                width: parent.width
                spacing: 8
                NoticeBanner {
                    objectName: "recoveryNotice"
                    width: parent.width
                    message: settings.recoveryNotice
                    tone: Tokens.Warning
                    //% "Recheck"
                    actionTitle: qsTrId("permission.recheck")
                    hasAction: true
                    onActionTriggered: settings.refreshPermissions()
                }
                Repeater {
                    model: settings.permissionRows
                    delegate: StatusRow {
                        required property var modelData
                        objectName: "permission-" + modelData.kind
                        width: parent.width
                        icon: modelData.icon
                        title: modelData.title
                        subtitle: modelData.subtitle
                        trailing: modelData.trailing
                        tone: modelData.tone
                        trailingTone: modelData.trailing !== "" ? Tokens.Success : -1
                        actionTitle: modelData.actionTitle
                        hasAction: modelData.actionTitle !== ""
                        onActionTriggered: settings.handlePermissionAction(modelData.kind)
                    }
                }
                NoticeBanner {
                    objectName: "manualSteps"
                    visible: settings.manualSteps !== ""
                    width: parent.width
                    message: settings.manualSteps
                    tone: Tokens.Info
                }
            }
            Hairline {}
            StatusRow {
                objectName: "microphone"
                width: parent.width
                icon: "waveform"
                title: "Microphone input"
                subtitle: "Change input from the Velmo Rire tray menu"
                trailing: settings.microphoneName
                tone: Tokens.Info
            }
            Hairline {}
            SettingRow {
                icon: "rectangle.inset.filled.and.person.filled"
                //% "Bubble position"
                title: qsTrId("settings.bubblePosition")
                //% "Bottom is recommended; pointer keeps the Bubble near where you start speaking."
                subtitle: qsTrId("settings.bubblePosition.subtitle")
                tone: Tokens.Info
                control: SegmentedChoice {
                    objectName: "bubblePosition"
                    width: 190
                    options: settings.bubblePositionTitles
                    currentIndex: settings.bubblePosition
                    segmentNamePrefix: "bubblePosition-"
                    onSelected: index => settings.bubblePosition = index
                }
            }
            Hairline {}
            SettingRow {
                icon: "power"
                //% "Open at login"
                title: qsTrId("settings.launchAtLogin")
                subtitle: settings.launchAtLoginText
                tone: settings.launchAtLoginTone
                control: AccentSwitch {
                    objectName: "launchAtLogin"
                    Accessible.name: qsTrId("settings.launchAtLogin")
                    checked: settings.launchAtLogin
                    onToggled: settings.launchAtLogin = checked
                }
            }
            Hairline { visible: settings.offersTaskbarChoice }
            SettingRow {
                visible: settings.offersTaskbarChoice
                icon: "dock.rectangle"
                //% "Show in taskbar"
                title: qsTrId("settings.showInDock")
                //% "Keep the Velmo Rire window in the taskbar and window list."
                subtitle: qsTrId("settings.showInDock.subtitle")
                tone: Tokens.Info
                control: AccentSwitch {
                    objectName: "showInDock"
                    Accessible.name: qsTrId("settings.showInDock")
                    checked: settings.showInDock
                    onToggled: settings.showInDock = checked
                }
            }
            Hairline {}
            SettingRow {
                objectName: "updatesRow"
                icon: "arrow.triangle.2.circlepath"
                //% "Updates"
                title: qsTrId("settings.updates")
                subtitle: settings.versionText
                tone: Tokens.Info
                control: SubtleActionButton {
                    objectName: "checkForUpdates"
                    //% "Check for Updates"
                    text: qsTrId("settings.checkForUpdates")
                    fill: "transparent"
                    enabled: settings.canCheckForUpdates
                    opacity: enabled ? 1 : 0.45
                    onClicked: settings.checkForUpdates()
                }
            }
        }
    }

    ModalSheet {
        id: hotkeyEditor
        objectName: "hotkeyEditor"
        closePolicy: Popup.CloseOnEscape
        // Opens on the key in use, not on the first of the list.
        opensOnChoice: true

        SheetChrome {
            id: hotkeyEditorChrome
            //% "Change hotkey"
            title: qsTrId("settings.shortcut.change")
            eyebrow: qsTrId("settings.shortcut")
            //% "Choose the shortcut you want to hold when speaking."
            subtitle: qsTrId("settings.shortcut.change.subtitle")
            width: Math.min(660, hotkeyEditor.parent ? hotkeyEditor.parent.width - 32 : 660)

            Column {
                width: parent.width
                spacing: 20
                Column {
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: settings.hotkeyModes
                        delegate: OnboardingHotkeyPresetRow {
                            id: preset
                            required property int modelData
                            objectName: "preset-" + modelData
                            width: parent.width
                            mode: modelData
                            selectedMode: settings.hotkeyMode
                            isBreathingWhenSelected: true
                            // The row wrote its own selection; AppState stays the one source.
                            onSelected: (chosen) => {
                                settings.hotkeyMode = chosen
                                preset.selectedMode = Qt.binding(() => settings.hotkeyMode)
                            }
                        }
                    }
                }
                NoticeBanner {
                    id: hotkeyStatus
                    objectName: "hotkeyStatus"
                    width: parent.width
                    // The answer to the key just chosen, shown whole where the sheet scrolls.
                    onMessageChanged: if (hotkeyEditor.opened) Qt.callLater(() => hotkeyEditor.showWhole(hotkeyStatus))
                    message: settings.hotkeyStatusText
                    icon: settings.hotkeyStatusIcon
                    tone: settings.hotkeyStatusTone
                    // The key's answer is told, a registered key as a refused one.
                    announces: settings.hotkeyStatusAnnounced
                }
            }
            footer: VelmoPrimaryButton {
                objectName: "hotkeyEditorDone"
                isDefaultAction: true
                //% "Done"
                text: qsTrId("action.done")
                onClicked: hotkeyEditor.close()
            }
        }
    }

    // The 1-pt rule between the system card's rows.
    component Hairline: Rectangle {
        width: parent ? parent.width : 0
        height: 1
        color: Tokens.hairline
    }

    // A system setting: its label at the left, its control at the right end.
    component SettingRow: Item {
        id: row
        property string icon
        property string title
        property string subtitle
        property int tone: Tokens.Info
        default property alias control: controlSlot.data

        // Too narrow for the label beside its control (a tiled window): the control goes under it.
        readonly property bool stacked: width > 0
            && width - controlSlot.width - 14 - label.iconWidth - label.spacing < Kit.rowLabelMinimumWidth

        width: parent ? parent.width : 0
        implicitHeight: stacked ? label.implicitHeight + 8 + controlSlot.height
                                : Math.max(label.implicitHeight, controlSlot.childrenRect.height)

        StatusRowLabel {
            id: label
            y: row.stacked ? 0 : (row.height - height) / 2
            icon: row.icon
            title: row.title
            subtitle: row.subtitle
            tone: row.tone
            titleSize: 15
            titleWeight: Font.DemiBold
            iconSize: 15
            iconWidth: 22
            textWidth: Math.max(0, row.width - (row.stacked ? 0 : controlSlot.childrenRect.width + 14) - iconWidth - spacing)
        }
        Item {
            id: controlSlot
            x: row.stacked ? label.iconWidth + label.spacing : row.width - width
            y: row.stacked ? label.y + label.height + 8 : (row.height - height) / 2
            width: childrenRect.width
            height: childrenRect.height
        }
    }
}
