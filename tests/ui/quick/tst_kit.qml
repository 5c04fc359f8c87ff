import QtQuick
import QtQuick.Layouts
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
    Component { id: disc; BlurredDisc { diameter: 100; blur: 20; color: "black" } }
    Component { id: rightKey; PhysicalKeycap { size: Kit.Compact; keyWidth: 50; label: "Super"; cornerLabel: "R" } }
    Component { id: segmented; SegmentedChoice { width: 240; options: ["Bottom", "Pointer", "Top"]; currentIndex: 0 } }
    Component {
        id: symbolsLaidOut
        Item {
            RowLayout { objectName: "layout"; SymbolIcon { objectName: "inLayout"; symbol: "globe"; size: 13 } }
            Row { objectName: "row"; y: 40; SymbolIcon { symbol: "globe"; size: 88 } }
        }
    }
    Component {
        id: footer
        Row {
            property alias cancel: cancelButton
            property alias done: doneButton
            VelmoSecondaryButton { id: cancelButton; text: "Cancel" }
            VelmoPrimaryButton { id: doneButton; text: "Done"; isDefaultAction: true }
        }
    }

    Component {
        id: keyedButtons
        FocusScope {
            property alias repeater: buttons
            width: 400
            height: 40
            Row {
                KeyedRepeater {
                    id: buttons
                    VelmoSecondaryButton {
                        required property var modelData
                        objectName: "button-" + modelData.id
                        text: modelData.title
                    }
                }
            }
        }
    }
    Connections {
        id: focusLog
        property var stops: []
        target: root.Window.window
        function onActiveFocusItemChanged() { stops.push(root.Window.activeFocusItem) }
    }

    TestCase {
        name: "Kit"
        when: windowShown

        // Rows handed over whole: a row whose id stays keeps its control, which shows the new
        // values; one that goes with the keyboard hands it to the one after it (the one before
        // at the end), passing nothing else.
        function test_keyedRowsKeepTheirControlsAndTheKeyboard() {
            const list = createTemporaryObject(keyedButtons, root)
            const rows = (titles) => titles.map((title) => ({ id: title.toLowerCase(), title: title }))
            list.repeater.rows = rows(["Auto", "English", "Japanese"])
            const english = list.repeater.itemAt(1)
            english.forceActiveFocus(Qt.TabFocusReason)
            focusLog.stops = []
            list.repeater.rows = [{ id: "korean", title: "Korean" }, { id: "english", title: "English (US)" },
                                  { id: "auto", title: "Auto" }, { id: "japanese", title: "Japanese" }]
            compare(list.repeater.itemAt(1), english, "moved and changed, the row keeps its control")
            compare(english.text, "English (US)")
            verify(english.activeFocus)
            compare(list.repeater.itemAt(0).text, "Korean")
            compare(list.repeater.itemAt(2).text, "Auto")
            compare(focusLog.stops.length, 0)

            list.repeater.rows = rows(["Korean", "Auto", "Japanese"])
            compare(list.repeater.count, 3)
            const auto = list.repeater.itemAt(1)
            verify(auto.activeFocus, "the keyboard goes to the row that takes the place of the one gone")
            compare(focusLog.stops, [auto])
            verify(auto.visualFocus, "with its ring")

            list.repeater.itemAt(2).forceActiveFocus(Qt.TabFocusReason)
            focusLog.stops = []
            list.repeater.rows = rows(["Korean", "Auto"])
            verify(auto.activeFocus, "at the end, to the one before")
            compare(focusLog.stops, [auto])
        }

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

        function test_aBlurredDiscIsSolidInsideAndFadesAcrossItsEdge() {
            const d = createTemporaryObject(disc, root)
            compare(d.width, 140)
            wait(50)
            // Grabbed over the window's white: the disc's strength is how dark it made it.
            const image = grabImage(d)
            const alpha = (x, y) => 1 - image.pixel(x, y).r
            const centre = 70
            verify(alpha(centre, centre) > 0.95, "solid in the middle")
            verify(alpha(centre + 25, centre) > 0.95, "solid up to a blur's width inside the edge")
            const edge = alpha(centre + 50, centre)
            verify(edge > 0.3 && edge < 0.7, "half on the edge: " + edge)
            verify(alpha(centre + 62, centre) < edge, "fading outside")
            verify(alpha(1, 1) < 0.02, "nothing in the corner")
        }

        function test_aSmallKeysNameStaysClearOfItsCornerMark() {
            const key = createTemporaryObject(rightKey, root)
            const name = findChild(key, "label")
            const mark = findChild(key, "cornerLabel")
            verify(name.visible && mark.visible)
            const n = name.mapToItem(key, 0, 0, name.width, name.height)
            const m = mark.mapToItem(key, 0, 0, mark.width, mark.height)
            verify(n.x + n.width <= m.x || n.y >= m.y + m.height,
                   "name " + JSON.stringify(n) + " overlaps mark " + JSON.stringify(m))
            verify(n.x >= 0, "the name stays on the key")
        }

        function test_aSegmentReportsItsIndexAndTheOwnerMovesTheChoice() {
            const choice = createTemporaryObject(segmented, root)
            const spy = createTemporaryObject(selectedSpy, root, { target: choice })
            const pointer = findChild(choice, "segment-1")
            compare(pointer.width, 236 / 3)
            verify(!pointer.current)
            mouseClick(pointer)
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0], 1)
            compare(choice.currentIndex, 0, "the owner decides")
            choice.currentIndex = 1
            verify(pointer.current)
            mouseClick(findChild(choice, "segment-2"))
            compare(spy.signalArguments[1][0], 2)
            // By keyboard: Tab reaches a segment and Space chooses it.
            const top = findChild(choice, "segment-2")
            top.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            compare(spy.count, 3)
            compare(spy.signalArguments[2][0], 2)
            compare(top.Accessible.role, Accessible.RadioButton)
        }

        // The image is drawn at twice its size for sharpness; what lays it out sees its size.
        function test_aSymbolTakesItsSizeWhereALayoutAsksForItsNaturalSize() {
            const symbols = createTemporaryObject(symbolsLaidOut, root)
            const inLayout = findChild(symbols, "inLayout")
            compare(inLayout.width, 13)
            compare(inLayout.height, 13)
            compare(findChild(symbols, "layout").implicitWidth, 13)
            compare(findChild(symbols, "row").implicitWidth, 88)
            compare(findChild(symbols, "row").implicitHeight, 88)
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
                // One not chosen yet: Space on the chosen one changes nothing (below).
                { tag: "preset row", component: presetRow, signal: "selected", properties: { mode: 1 } },
            ]
        }
        function test_spaceAndReturnActivateTheFocusedControl(data) {
            const control = createTemporaryObject(data.component, root, Object.assign({ text: "Go" }, data.properties))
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

        // Space picks a choice; on the one already chosen it changes nothing (it would start
        // the choice over, as the hotkey test does), while Return still acts.
        function test_spaceOnTheChosenChoiceChangesNothing() {
            const control = createTemporaryObject(presetRow, root, { mode: 2, selectedMode: 2 })
            const spy = createTemporaryObject(clickSpy, root, { target: control, signalName: "selected" })
            control.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            compare(spy.count, 0)
            verify(control.isSelected)
            verify(control.activeFocus)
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
            // It lies just outside the button, in the accent's readable ink.
            verify(doneRing.width > row.done.width && doneRing.height > row.done.height)
            verify(Qt.colorEqual(doneRing.border.color, Tokens.accentText))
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
