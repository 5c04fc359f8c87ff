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

    readonly property Connections sheetEvents: Connections {
        target: root.sheet
        function onAboutToShow() {
            root.opener = root.sheet.parent ? root.sheet.parent.Window.activeFocusItem : null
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
        }
    }
}
