import QtQuick
import QtQuick.Templates as T
import Velmo.Ui
import Velmo.Ui.Kit
import Velmo.Main

// The native-language picker: "Not set", the suggested languages and, behind More, the
// full searchable list. A pick closes the sheet; the page saves a changed value.
ModalSheet {
    id: root

    required property WritingPageModel page

    objectName: "nativeLanguageSheet"
    shown: page.showingProfileLanguagePicker
    onDismissed: page.closeNativeLanguagePicker()

    // A pick closes the sheet before the choices are made again, so the keyboard goes back
    // to the page from the control picked, not from the sheet around it.
    function pick(choose) {
        root.close()
        choose()
    }

    SheetChrome {
        id: chrome
        width: 520
        minHeight: 360
        //% "Native Language"
        title: qsTrId("settings.profile.nativeLanguage")
        //% "Profile"
        eyebrow: qsTrId("settings.profile.language.eyebrow")
        //% "Used as lightweight context for Velmo Rire. You can change it anytime."
        subtitle: qsTrId("settings.profile.language.subtitle")

        Column {
            width: chrome.contentWidth
            spacing: 20

            ChipDiraLayout {
                objectName: "nativeChips"
                width: parent.width
                spacing: 8
                runSpacing: 8
                // A click picks and closes the sheet; an arrow only moves the choice.
                NotSetChip {
                    selected: !root.page.nativeLanguageSet
                    arrowChoosesByClick: false
                    onClicked: root.pick(() => root.page.clearProfileLanguage())
                    onChosenByArrow: root.page.chooseProfileLanguage("")
                }
                KeyedRepeater {
                    rows: root.page.nativeChips
                    delegate: LanguageChoiceChip {
                        required property var modelData
                        kind: "native"
                        choice: modelData
                        accessibleRole: Accessible.RadioButton
                        highlighted: modelData.selected
                        arrowChoosesByClick: false
                        onClicked: root.pick(() => root.page.selectProfileLanguage(modelData.id))
                        onChosenByArrow: root.page.chooseProfileLanguage(modelData.id)
                    }
                }
                MoreLessChip {
                    expanded: root.page.showingAllProfileLanguages
                    onClicked: root.page.toggleAllProfileLanguages()
                }
            }

            LanguageSearchList {
                objectName: "allProfileLanguages"
                visible: root.page.showingAllProfileLanguages
                width: parent.width
                listHeight: 260
                searchText: root.page.profileLanguageSearchText
                rows: root.page.nativeRows
                // A list's rows, checked while chosen: Up and Down walk them, Space picks.
                // (Read as radio buttons, a reader expects the arrows to move the choice.)
                rowRole: Accessible.ListItem
                onSearchEdited: text => root.page.profileLanguageSearchText = text
                onPicked: id => root.pick(() => root.page.selectProfileLanguage(id))
            }
        }

        footer: VelmoPrimaryButton {
            objectName: "nativeLanguageDone"
            //% "Done"
            text: qsTrId("action.done")
            isDefaultAction: true
            onClicked: root.page.closeNativeLanguagePicker()
        }
    }

    // "Not set": clears the native language.
    component NotSetChip: KitButton {
        id: notSet
        property bool selected: false
        objectName: "notSetChip"
        focusRadius: height / 2
        Accessible.name: notSetLabel.text
        accessibleRole: Accessible.RadioButton
        accessibleCheckable: true
        accessibleChecked: notSet.selected
        horizontalPadding: 12
        verticalPadding: 7
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        contentItem: KitText {
            id: notSetLabel
            //% "Not set"
            text: qsTrId("settings.profile.notSet")
            font.weight: Font.Medium
            color: notSet.selected ? Tokens.accentText : Tokens.secondaryText
        }
        background: Rectangle {
            radius: height / 2
            color: notSet.selected ? Tokens.withOpacity(Tokens.accent, 0.08) : Tokens.withOpacity(Tokens.primaryInk, 0.035)
        }
    }
}
