import QtQuick
import Velmo.Ui
import Velmo.Ui.Kit
import Velmo.Onboarding

// The language step: the language the user speaks and the languages Shift cycles
// through, each with a picker sheet, and the reason when the last save failed.
ScrollingPage {
    id: root

    required property OnboardingLanguageSetup setup
    // The failure banner's Retry.
    signal retryRequested()

    showsScrollBar: true
    // The column with 20 above and below at least; the step scrolls when that does not fit.
    contentHeight: column.height + 40

    // The sheets follow the model; a sheet the user dismisses tells the model.
    readonly property bool spokenPickerOpen: setup.spokenPickerOpen
    readonly property bool outputPickerOpen: setup.outputPickerOpen
    onSpokenPickerOpenChanged: spokenPickerOpen ? spokenPicker.open() : spokenPicker.close()
    onOutputPickerOpenChanged: outputPickerOpen ? outputPicker.open() : outputPicker.close()
    Component.onCompleted: {
        if (spokenPickerOpen)
            spokenPicker.open()
        if (outputPickerOpen)
            outputPicker.open()
    }

    Column {
        id: column
        width: root.availableWidth
        y: Math.max(20, (root.availableHeight - height) / 2)

        SetupHeader {
            objectName: "languageHeader"
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width - 128
            //% "Set your languages"
            title: qsTrId("onboarding.language.title")
            //% "A 10-second setup. You can change everything later in Settings."
            subtitle: qsTrId("onboarding.language.subtitle")
            titleStyle: SetupHeader.Ceremonial
            systemImage: "globe"
            tone: Tokens.accent
            maxSubtitleWidth: 430
        }
        Item { width: 1; height: 28 }
        Column {
            x: 64
            width: parent.width - 128
            spacing: 28

            LanguageSection {
                id: spokenSection
                objectName: "spokenSection"
                width: parent.width
                //% "I usually speak in"
                title: qsTrId("onboarding.language.spoken.title")
                //% "Helps Velmo understand your voice."
                subtitle: qsTrId("onboarding.language.spoken.subtitle")
                KeyedRepeater {
                    id: spokenChips
                    rows: root.setup.spokenChips
                    LanguageChip {
                        required property var modelData
                        objectName: "spokenChip_" + modelData.id
                        accessibleRole: Accessible.RadioButton
                        // The same language may stand in both sections: the section tells them apart.
                        Accessible.description: spokenSection.title
                        text: modelData.title
                        selected: modelData.selected
                        onClicked: root.setup.chooseSpokenLanguage(modelData.id)
                    }
                }
                AddLanguageChip {
                    id: spokenAdd
                    objectName: "spokenAdd"
                    Accessible.description: spokenSection.title
                    //% "Add language"
                    text: qsTrId("onboarding.language.spoken.addMore")
                    onClicked: root.setup.openSpokenPicker()
                }
            }
            LanguageSection {
                id: outputSection
                objectName: "outputSection"
                width: parent.width
                //% "I often write in"
                title: qsTrId("onboarding.language.output.title")
                //% "Tap Shift while recording to cycle through these."
                subtitle: qsTrId("onboarding.language.output.subtitle")
                KeyedRepeater {
                    rows: root.setup.outputChips
                    LanguageChip {
                        required property var modelData
                        objectName: "outputChip_" + modelData.id
                        Accessible.description: outputSection.title
                        text: modelData.text
                        mark: modelData.isAuto ? "" : modelData.shortLabel
                        markSymbol: modelData.isAuto ? "sparkles" : ""
                        selected: modelData.selected
                        removable: modelData.removable
                        enabled: !(modelData.selected && modelData.locked)
                        onClicked: root.setup.toggleOutputLanguage(modelData.id)
                    }
                }
                AddLanguageChip {
                    objectName: "outputAdd"
                    Accessible.description: outputSection.title
                    //% "Add language"
                    text: qsTrId("onboarding.language.output.addMore")
                    tooltip: root.setup.outputCounterText
                    onClicked: root.setup.openOutputPicker()
                }
            }
            NoticeBanner {
                id: saveError
                objectName: "saveError"
                visible: root.setup.saveError !== ""
                // The answer to Next comes into view as it appears.
                onVisibleChanged: if (visible) Qt.callLater(() => root.showWhole(saveError))
                width: parent.width
                message: root.setup.saveError
                tone: Tokens.Error
                //% "Retry"
                actionTitle: qsTrId("action.retry")
                hasAction: true
                onActionTriggered: root.retryRequested()
            }
        }
    }

    // A pick takes the keyboard from the row straight to the language's chip, which reads
    // as chosen: a reader hears what was picked, and nothing of the chip that opened the
    // sheet on the way.
    function pickSpoken(id) {
        const reason = spokenPicker.focusReturn.byKeyboard ? Qt.TabFocusReason : Qt.OtherFocusReason
        spokenPicker.focusReturn.placedElsewhere()
        root.setup.pickSpokenLanguage(id)
        for (let i = 0; i < spokenChips.count; ++i) {
            const chip = spokenChips.itemAt(i)
            if (chip && chip.modelData.id === id) {
                chip.forceActiveFocus(reason)
                return
            }
        }
        spokenAdd.forceActiveFocus(reason)
    }

    LanguagePickerSheet {
        id: spokenPicker
        objectName: "spokenPicker"
        //% "Add spoken language"
        title: qsTrId("onboarding.language.spoken.picker.title")
        //% "Pick the one you use most with Velmo."
        subtitle: qsTrId("onboarding.language.spoken.picker.subtitle")
        searchText: root.setup.spokenSearchText
        rows: root.setup.spokenPickerRows
        onSearchEdited: (text) => root.setup.spokenSearchText = text
        onDoneClicked: root.setup.closeSpokenPicker()
        onClosed: root.setup.closeSpokenPicker()
        rowDelegate: PickerRow {
            required property var modelData
            required property int index
            readonly property var row: modelData
            objectName: "spokenRow_" + row.id
            width: parent ? parent.width : 0
            showsDivider: index < spokenPicker.rows.length - 1
            dividerIndent: 20
            // A list's row, checked while chosen: Up and Down walk the list, Space picks.
            // (Read as a radio button, a reader expects the arrows to move the choice.)
            accessibleRole: Accessible.ListItem
            title: row.title
            subtitle: row.subtitle
            selected: row.selected
            trailingSymbol: row.selected ? "checkmark.circle.fill" : ""
            trailingPlus: !row.selected
            onClicked: root.pickSpoken(row.id)
        }
    }

    LanguagePickerSheet {
        id: outputPicker
        objectName: "outputPicker"
        //% "Add a language"
        title: qsTrId("onboarding.language.picker.title")
        //% "Shift will cycle through these. Auto stays first."
        subtitle: qsTrId("onboarding.language.picker.subtitle")
        counterText: root.setup.outputCounterText
        atLimit: root.setup.outputAtLimit
        //% "Limit reached. Remove one to add more."
        note: root.setup.outputAtLimit ? qsTrId("onboarding.language.picker.limit") : ""
        searchText: root.setup.outputSearchText
        rows: root.setup.outputPickerRows
        onSearchEdited: (text) => root.setup.outputSearchText = text
        onDoneClicked: root.setup.closeOutputPicker()
        onClosed: root.setup.closeOutputPicker()
        rowDelegate: PickerRow {
            required property var modelData
            required property int index
            readonly property var row: modelData
            objectName: "outputRow_" + row.id
            width: parent ? parent.width : 0
            showsDivider: index < outputPicker.rows.length - 1
            dividerIndent: 56
            accessibleRole: Accessible.CheckBox
            badge: row.shortLabel
            title: row.title
            subtitle: row.subtitle
            selected: row.selected
            enabled: row.enabled
            trailingSymbol: row.selected ? "checkmark.circle.fill" : (row.enabled ? "" : "lock.fill")
            trailingPlus: !row.selected && row.enabled
            onClicked: root.setup.toggleOutputLanguage(row.id)
        }
    }
}
