import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmo.Ui
import Velmo.Ui.Kit
import Velmo.Main

// The output-language manager: the draft cycle (Auto locked first), suggestions with the
// full searchable list behind More, the preview or limit line, and Cancel / Save. The full
// list gets the height the window leaves, so Cancel and Save stay in view and only the
// list scrolls.
ModalSheet {
    id: root

    required property WritingPageModel page

    objectName: "languageManagerSheet"
    shown: page.showingLanguageManager
    onDismissed: page.closeLanguageManager()

    SheetChrome {
        id: chrome
        width: 640
        minHeight: 440
        //% "Manage output languages"
        title: qsTrId("settings.language.manage")
        //% "Writing"
        eyebrow: qsTrId("settings.language.eyebrow")
        subtitle: root.page.managerSubtitle

        ColumnLayout {
            // The list below fills what the window leaves the content, between its least
            // height and its own. That room comes from the window and the sheet's frame,
            // never from the content, so sizing the list from it cannot loop.
            readonly property real roomLeft: root.heightLimit - chrome.frameHeight
            // The content with the list at its least height.
            readonly property real leastHeight: implicitHeight - (root.page.showingAllOutputLanguages
                                                                  ? allLanguages.implicitHeight - allLanguages.minimumHeight : 0)
            width: chrome.contentWidth
            height: Math.max(leastHeight, Math.min(implicitHeight, roomLeft))
            spacing: 20

            Column {
                Layout.fillWidth: true
                spacing: 10
                Item {
                    width: parent.width
                    height: Math.max(cycleTitle.height, count.height)
                    KitText {
                        id: cycleTitle
                        //% "Selected cycle"
                        text: qsTrId("settings.language.selectedCycle")
                        size: 14
                        font.weight: Font.DemiBold
                    }
                    KitText {
                        id: count
                        objectName: "draftCount"
                        anchors.right: parent.right
                        anchors.verticalCenter: cycleTitle.verticalCenter
                        text: root.page.countText
                        font.weight: Font.Medium
                        color: root.page.atLimit ? Tokens.goldText : Tokens.secondaryText
                    }
                }
                ChipDiraLayout {
                    objectName: "cycleChips"
                    width: parent.width
                    spacing: 8
                    runSpacing: 8
                    KeyedRepeater {
                        rows: root.page.cycleChips
                        delegate: LanguageChoiceChip {
                            required property var modelData
                            kind: "cycle"
                            choice: modelData
                            highlighted: modelData.locked
                            // A press takes it out of the cycle; Auto stays, and says why.
                            //% "Removes it from the cycle"
                            Accessible.description: modelData.locked ? autoLockedNote.text : qsTrId("settings.language.cycleChip.remove")
                            neutralFill: 0.045
                            iconSize: 9
                            onClicked: root.page.removeCycleEntry(modelData.id)
                        }
                    }
                }
                KitText {
                    id: autoLockedNote
                    width: parent.width
                    //% "Auto is locked to the first position. Other languages stay in the order you add them."
                    text: qsTrId("settings.language.autoLocked")
                    inkOpacity: 0.55
                    wrapMode: Text.WordWrap
                }
            }

            Column {
                Layout.fillWidth: true
                spacing: 10
                KitText {
                    id: suggestionsTitle
                    //% "Suggested for you"
                    text: qsTrId("settings.language.suggestions")
                    size: 14
                    font.weight: Font.DemiBold
                }
                ChipDiraLayout {
                    objectName: "suggestionChips"
                    width: parent.width
                    spacing: 8
                    runSpacing: 8
                    KeyedRepeater {
                        rows: root.page.suggestionChips
                        delegate: LanguageChoiceChip {
                            required property var modelData
                            kind: "suggestion"
                            choice: modelData
                            highlighted: modelData.selected
                            // The same language may be in the cycle and the full list too.
                            Accessible.description: suggestionsTitle.text
                            onClicked: root.page.toggleOutputLanguage(modelData.id)
                        }
                    }
                    MoreLessChip {
                        expanded: root.page.showingAllOutputLanguages
                        onClicked: root.page.toggleAllOutputLanguages()
                    }
                }
            }

            LanguageSearchList {
                id: allLanguages
                objectName: "allLanguages"
                visible: root.page.showingAllOutputLanguages
                // Opened, or given another height by the window, in a sheet that scrolls:
                // the list comes whole into view above the footer.
                function comeIntoView() { if (visible && root.opened) Qt.callLater(root.showWhole, allLanguages) }
                onVisibleChanged: comeIntoView()
                onHeightChanged: comeIntoView()
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: allLanguages.minimumHeight
                Layout.maximumHeight: allLanguages.implicitHeight
                listHeight: 320
                searchText: root.page.languageSearchText
                rows: root.page.languageRows
                onSearchEdited: text => root.page.languageSearchText = text
                onPicked: id => root.page.toggleOutputLanguage(id)
            }

            KitText {
                objectName: "statusLine"
                Layout.fillWidth: true
                text: root.page.statusLine
                color: root.page.atLimit ? Tokens.goldText : Tokens.secondaryText
                maximumLineCount: 1
                elide: Text.ElideRight
                // The limit reached by a pick is told: the rows left turn disabled.
                Announcement { text: root.page.atLimit ? root.page.statusLine : "" }
            }

            NoticeBanner {
                objectName: "languageSaveFailure"
                visible: root.page.languageSaveFailure !== ""
                Layout.fillWidth: true
                message: root.page.languageSaveFailure
                tone: Tokens.Error
            }
        }

        footer: [
            VelmoSecondaryButton {
                objectName: "cancelLanguages"
                //% "Cancel"
                text: qsTrId("action.cancel")
                onClicked: root.page.closeLanguageManager()
            },
            VelmoPrimaryButton {
                objectName: "saveLanguages"
                //% "Save"
                text: qsTrId("action.save")
                isDefaultAction: true
                busy: root.page.isSavingLanguagePreferences
                implicitWidth: Math.max(70, implicitContentWidth + leftPadding + rightPadding)
                onClicked: root.page.saveLanguagePreferences()
            }
        ]
    }
}
