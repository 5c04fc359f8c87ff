import QtQuick
import QtTest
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
    }
}
