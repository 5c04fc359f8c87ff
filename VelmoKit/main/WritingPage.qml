import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmo.Ui
import Velmo.Ui.Kit
import Velmo.Main

// Writing: the output languages Shift cycles through, the native language the writing
// model gets as context, and Rire Mode; with the two language sheets.
ScrollingPage {
    id: root

    property alias mainWindow: writing.mainWindow
    readonly property WritingPageModel model: writing

    WritingPageModel { id: writing }
    Component.onCompleted: writing.appear()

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
            //% "Velmo Rire · Writing"
            eyebrow: qsTrId("writing.eyebrow")
            //% "Writing"
            title: qsTrId("sidebar.writing")
            //% "Shape language, context, and Rire Mode for your writing."
            subtitle: qsTrId("writing.subtitle")
        }

        CardView {
            objectName: "outputCard"
            Layout.fillWidth: true
            Layout.leftMargin: root.sideMargin
            Layout.rightMargin: root.sideMargin
            padding: 28

            SectionLabel {
                icon: "textformat"
                //% "Output"
                title: qsTrId("writing.output.title")
                //% "Choose the languages Velmo can write into."
                subtitle: qsTrId("writing.output.subtitle")
                tone: Tokens.Info
            }
            PreferenceRow {
                width: parent.width
                icon: "globe"
                //% "Output languages"
                title: qsTrId("settings.language.output")
                //% "Shift cycles through this list while recording."
                subtitle: qsTrId("settings.language.output.subtitle")
                tone: Tokens.Info
                trailing: Row {
                    spacing: 8
                    LanguageCycleSummary {
                        objectName: "cycleSummary"
                        anchors.verticalCenter: parent.verticalCenter
                        languages: writing.cycleLanguages
                    }
                    VelmoSubtleButton {
                        objectName: "manageLanguages"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.max(92, implicitWidth)
                        tint: Tokens.accent
                        fill: Tokens.withOpacity(Tokens.accent, 0.08)
                        //% "Manage…"
                        text: qsTrId("settings.language.manage.short")
                        onClicked: writing.openLanguageManager()
                    }
                }
            }
        }

        CardView {
            objectName: "contextCard"
            Layout.fillWidth: true
            Layout.leftMargin: root.sideMargin
            Layout.rightMargin: root.sideMargin
            padding: 28

            SectionLabel {
                icon: "globe.asia.australia"
                //% "Context"
                title: qsTrId("writing.context.title")
                //% "Lightweight language context for better writing decisions."
                subtitle: qsTrId("writing.context.subtitle")
                tone: Tokens.Info
            }
            PreferenceRow {
                width: parent.width
                icon: "globe.asia.australia"
                //% "Native Language"
                title: qsTrId("settings.profile.nativeLanguage")
                //% "Used as lightweight context for writing"
                subtitle: qsTrId("settings.profile.language.row.subtitle")
                tone: Tokens.Info
                trailing: Row {
                    spacing: 8
                    KitText {
                        objectName: "nativeLanguageName"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, 170)
                        horizontalAlignment: Text.AlignRight
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        text: writing.nativeLanguageName
                        font.weight: Font.Medium
                        inkOpacity: writing.nativeLanguageSet ? 0.8 : 0.55
                    }
                    VelmoSubtleButton {
                        objectName: "changeNativeLanguage"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.max(92, implicitWidth)
                        tint: Tokens.accent
                        fill: "transparent"
                        //% "Change…"
                        text: qsTrId("action.change")
                        onClicked: writing.openNativeLanguagePicker()
                    }
                }
            }
            NoticeBanner {
                objectName: "saveStatusBanner"
                visible: writing.saveStatusBanner.visible
                width: parent.width
                message: writing.saveStatusBanner.message ?? ""
                icon: writing.saveStatusBanner.icon ?? ""
                tone: writing.saveStatusBanner.tone ?? Tokens.Info
                actionTitle: writing.saveStatusBanner.actionTitle ?? ""
                hasAction: actionTitle !== ""
                // Each step of the save answers the pick the user just made: "Saving…", then
                // "Saved" or the failure, is told as it shows.
                announces: true
                onActionTriggered: writing.retryProfileLanguageSave()
            }
        }

        CardView {
            objectName: "modeCard"
            Layout.fillWidth: true
            Layout.leftMargin: root.sideMargin
            Layout.rightMargin: root.sideMargin
            Layout.bottomMargin: 40
            padding: 28

            SectionLabel {
                icon: "sparkles"
                //% "Mode"
                title: qsTrId("writing.mode.title")
                //% "Choose the writing path Velmo uses while recording."
                subtitle: qsTrId("writing.mode.subtitle")
                tone: Tokens.Info
            }
            RowLayout {
                width: parent.width
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    KitText {
                        //% "Rire Mode"
                        text: qsTrId("diraMode.title")
                        size: 14
                        font.weight: Font.Medium
                    }
                    KitText {
                        Layout.fillWidth: true
                        //% "Rire Mode turns your speech straight into polished writing, understanding tone, intent and emotion without a second polish step."
                        text: qsTrId("settings.diraMode.description")
                        inkOpacity: 0.55
                        wrapMode: Text.WordWrap
                    }
                }
                AccentSwitch {
                    objectName: "diraModeSwitch"
                    Accessible.name: qsTrId("diraMode.title")
                    checked: writing.diraModeEnabled
                    onToggled: writing.diraModeEnabled = checked
                }
            }
        }
    }

    // The output languages' save is told as it goes, from the page, which stays when the
    // sheet closes on success (a failure is told by the sheet's banner). Beside the page's
    // content, which scrolls alone.
    SaveTold {
        parent: root
        saving: writing.isSavingLanguagePreferences
        failed: () => writing.languageSaveFailure !== ""
    }

    // Each sheet opens with the keyboard on its first control, ringed.
    LanguageManagerSheet { page: writing }
    NativeLanguageSheet { page: writing }
}
