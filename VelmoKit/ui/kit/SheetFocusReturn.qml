import QtQuick
import QtQuick.Controls

// Gives the keyboard back, when `sheet` closes, to the control that had it when the sheet
// opened (the one that opened it), so the next Tab goes on from there and not from the top
// of the window. Nothing moves when something else has taken the keyboard meanwhile (a
// sheet that opened another) or when that control has gone.
QtObject {
    id: root

    required property Popup sheet
    property Item opener: null
    property bool byKeyboard: false

    // Whether the keyboard was in use in the sheet, for the ring to come back with it. Read
    // as the keyboard moves: Qt takes it out of the sheet before the sheet says it closes.
    readonly property Connections windowEvents: Connections {
        target: root.sheet.visible && root.sheet.parent ? root.sheet.parent.Window : null
        function onActiveFocusItemChanged() {
            const focused = root.sheet.parent.Window.activeFocusItem
            const sheetItem = root.sheet.contentItem ? root.sheet.contentItem.parent : null
            let inSheet = false
            for (let item = focused; item && !inSheet; item = item.parent)
                inSheet = item === sheetItem
            if (inSheet && focused.visible && focused.activeFocusOnTab)
                root.byKeyboard = focused.visualFocus === true
        }
    }

    // The sheet's caller puts the keyboard somewhere itself as the sheet closes (on what a
    // pick made): nothing is given back this time.
    function placedElsewhere() { root.opener = null }

    readonly property Connections sheetEvents: Connections {
        target: root.sheet
        function onAboutToShow() {
            root.opener = root.sheet.parent ? root.sheet.parent.Window.activeFocusItem : null
        }
        // As it starts to close (a pick), the keyboard goes back at once: a reader hears
        // nothing of a sheet on its way out.
        function onAboutToHide() {
            const window = root.sheet.parent ? root.sheet.parent.Window : null
            const opener = root.opener
            if (!window || !opener || !opener.visible || !opener.enabled)
                return
            const sheetItem = root.sheet.contentItem ? root.sheet.contentItem.parent : null
            let inSheet = false
            for (let item = window.activeFocusItem; item && !inSheet; item = item.parent)
                inSheet = item === sheetItem
            if (inSheet)
                opener.forceActiveFocus(root.byKeyboard ? Qt.TabFocusReason : Qt.OtherFocusReason)
        }
        function onClosed() {
            const window = root.sheet.parent ? root.sheet.parent.Window : null
            const opener = root.opener
            root.opener = null
            if (!window || !opener || !opener.visible || !opener.enabled)
                return
            // Closed, the sheet leaves the keyboard with the window itself or with its own
            // hidden items.
            const focused = window.activeFocusItem
            if (focused === null || focused === window.contentItem || !focused.visible)
                opener.forceActiveFocus(Qt.TabFocusReason)
            // Qt gave it back as a popup's, which draws no ring.
            else if (focused === opener && root.byKeyboard && opener.visualFocus === false)
                opener.focusReason = Qt.TabFocusReason
        }
    }
}
