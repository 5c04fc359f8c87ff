import QtQuick
import QtTest
import Velmo.Ui
import Velmo.Ui.Kit

Item {
    id: root
    width: 640
    height: 480

    Component { id: primaryButton; VelmoPrimaryButton { text: "Save" } }
    Component { id: secondaryButton; VelmoSecondaryButton { text: "Cancel" } }
    Component { id: subtleButton; VelmoSubtleButton { text: "Edit" } }
    Component { id: clickSpy; SignalSpy { signalName: "clicked" } }
    Component {
        id: sheet
        SheetChrome {
            title: "Change hotkey"
            Rectangle { objectName: "body"; width: parent.width; height: 40 }
            footer: [ VelmoSecondaryButton { text: "Cancel" }, VelmoPrimaryButton { text: "Done" } ]
        }
    }
    Component { id: presetRow; OnboardingHotkeyPresetRow { width: 520 } }
    Component { id: selectedSpy; SignalSpy { signalName: "selected" } }
    Component { id: banner; NoticeBanner { width: 400; message: "Microphone access is off." } }
    Component { id: actionSpy; SignalSpy { signalName: "actionTriggered" } }
    Component {
        id: footer
        Row {
            property alias cancel: cancelButton
            property alias done: doneButton
            VelmoSecondaryButton { id: cancelButton; text: "Cancel" }
            VelmoPrimaryButton { id: doneButton; text: "Done"; isDefaultAction: true }
        }
    }

    TestCase {
        name: "Kit"
        when: windowShown

        function test_returnActivatesOnlyADefaultPrimaryButton_data() {
            return [
                { tag: "default primary", component: primaryButton, props: { isDefaultAction: true }, clicks: 1 },
                { tag: "primary", component: primaryButton, props: { isDefaultAction: false }, clicks: 0 },
                { tag: "disabled default primary", component: primaryButton,
                  props: { isDefaultAction: true, enabled: false }, clicks: 0 },
                { tag: "hidden default primary", component: primaryButton,
                  props: { isDefaultAction: true, visible: false }, clicks: 0 },
                { tag: "secondary", component: secondaryButton, props: {}, clicks: 0 },
                { tag: "subtle", component: subtleButton, props: {}, clicks: 0 },
            ]
        }
        function test_returnActivatesOnlyADefaultPrimaryButton(data) {
            const button = createTemporaryObject(data.component, root, data.props)
            const spy = createTemporaryObject(clickSpy, root, { target: button })
            keyClick(Qt.Key_Return)
            keyClick(Qt.Key_Enter)
            compare(spy.count, data.clicks * 2)
        }

        function test_aDisabledButtonIgnoresClicks_data() {
            return [
                { tag: "primary", component: primaryButton },
                { tag: "secondary", component: secondaryButton },
                { tag: "subtle", component: subtleButton },
            ]
        }
        function test_aDisabledButtonIgnoresClicks(data) {
            const button = createTemporaryObject(data.component, root, { enabled: false })
            const spy = createTemporaryObject(clickSpy, root, { target: button })
            mouseClick(button)
            compare(spy.count, 0)
            button.enabled = true
            mouseClick(button)
            compare(spy.count, 1)
        }

        function test_aSubtleButtonDimsWhilePressed() {
            const button = createTemporaryObject(subtleButton, root)
            mousePress(button)
            compare(button.opacity, 0.72)
            mouseRelease(button)
            compare(button.opacity, 1)
        }

        function test_aSheetsContentIsItsWidthLessItsPadding() {
            const chrome = createTemporaryObject(sheet, root, { width: 480 })
            const content = findChild(chrome, "sheetContent")
            compare(content.width, 432)
            compare(content.x, 24)
            compare(findChild(chrome, "body").width, 432)
            chrome.width = 600
            compare(content.width, 552)
        }

        function test_aShortSheetKeepsItsMinimumHeightWithTheFooterAtTheBottom() {
            const chrome = createTemporaryObject(sheet, root, { width: 480, minHeight: 400 })
            const footer = findChild(chrome, "sheetFooter")
            compare(chrome.height, 400)
            compare(footer.y + footer.height, 400 - 24)
            compare(footer.x + footer.width, 480 - 24)
        }

        function test_aPresetRowSelectsItsModeOnEveryClick() {
            const row = createTemporaryObject(presetRow, root, { mode: 3, selectedMode: 0 })
            const spy = createTemporaryObject(selectedSpy, root, { target: row })
            mouseClick(row, 4, 4) // the row's inset takes the click too
            compare(row.selectedMode, 3)
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0], 3)
            mouseClick(row) // already selected: written and reported again
            compare(spy.count, 2)
            compare(spy.signalArguments[1][0], 3)
        }

        function test_onlyTheDefaultPresetCarriesTheBadge() {
            for (let mode = 0; mode < 6; ++mode) {
                const row = createTemporaryObject(presetRow, root, { mode: mode, selectedMode: 5 })
                compare(findChild(row, "recommendedBadge").visible, mode === 0, "mode " + mode)
                compare(findChild(row, "selectedCheck").visible, mode === 5, "mode " + mode)
            }
        }

        function test_aBannerShowsItsActionOnlyWithTitleAndHandler() {
            const withoutHandler = createTemporaryObject(banner, root, { actionTitle: "Open Settings" })
            verify(!findChild(withoutHandler, "actionButton").visible)
            const withBoth = createTemporaryObject(banner, root, { actionTitle: "Open Settings", hasAction: true })
            const button = findChild(withBoth, "actionButton")
            verify(button.visible)
            const spy = createTemporaryObject(actionSpy, root, { target: withBoth })
            mouseClick(button)
            compare(spy.count, 1)
        }

        // The keyboard reaches every kit control and does what a click does.
        function test_spaceAndReturnActivateTheFocusedControl_data() {
            return [
                { tag: "primary", component: primaryButton, signal: "clicked" },
                { tag: "secondary", component: secondaryButton, signal: "clicked" },
                { tag: "subtle", component: subtleButton, signal: "clicked" },
                { tag: "preset row", component: presetRow, signal: "selected" },
            ]
        }
        function test_spaceAndReturnActivateTheFocusedControl(data) {
            const control = createTemporaryObject(data.component, root, { text: "Go" })
            const spy = createTemporaryObject(clickSpy, root, { target: control, signalName: data.signal })
            control.forceActiveFocus(Qt.TabFocusReason)
            verify(control.activeFocus)
            keyClick(Qt.Key_Space)
            compare(spy.count, 1)
            keyClick(Qt.Key_Return)
            compare(spy.count, 2)
            keyClick(Qt.Key_Enter)
            compare(spy.count, 3)
        }

        function test_returnGoesToTheFocusedButtonBeforeTheDefaultOne() {
            const row = createTemporaryObject(footer, root)
            const cancelSpy = createTemporaryObject(clickSpy, root, { target: row.cancel })
            const doneSpy = createTemporaryObject(clickSpy, root, { target: row.done })
            row.cancel.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            compare(cancelSpy.count, 1)
            compare(doneSpy.count, 0)
            keyClick(Qt.Key_Tab)
            verify(row.done.activeFocus)
            keyClick(Qt.Key_Return)
            compare(doneSpy.count, 1, "the focused default button is clicked once, not twice")
            compare(cancelSpy.count, 1)
        }

        function test_theFocusRingShowsForKeyboardFocusOnly() {
            const row = createTemporaryObject(footer, root)
            const cancelRing = findChild(row.cancel, "focusRing")
            const doneRing = findChild(row.done, "focusRing")
            row.cancel.forceActiveFocus(Qt.TabFocusReason)
            verify(cancelRing.visible)
            verify(!doneRing.visible)
            keyClick(Qt.Key_Tab)
            verify(!cancelRing.visible)
            verify(doneRing.visible)
            // It lies just outside the button, in the accent.
            verify(doneRing.width > row.done.width && doneRing.height > row.done.height)
            verify(Qt.colorEqual(doneRing.border.color, Tokens.accent))
            mouseClick(row.cancel)
            verify(!cancelRing.visible, "a click gives focus without the ring")
            verify(!doneRing.visible)
        }

        function test_aPresetRowReadsAsAChoiceWithItsState() {
            const row = createTemporaryObject(presetRow, root, { mode: 3, selectedMode: 0 })
            compare(row.Accessible.role, Accessible.RadioButton)
            verify(row.Accessible.name.length > 0)
            verify(!row.Accessible.checked)
            mouseClick(row)
            verify(row.Accessible.checked)
        }
    }
}
