import QtQuick
import QtQuick.Controls
import Velmo.Ui
import Velmo.Ui.Kit

// A modal sheet centred over the window, framed by the SheetChrome it holds. It is open
// while `shown` holds (or from open() to close()); Escape or a click outside reports
// `dismissed`, and the model closes it. Content taller than the window scrolls, by the
// wheel and the scrolling keys, under a footer that stays in view.
Popup {
    id: root

    property bool shown: false
    default property alias body: flickable.flickableData

    // The sheet's frame (its SheetChrome) decides the size.
    readonly property Item sheetItem: flickable.contentItem.children.length > 0 ? flickable.contentItem.children[0] : null
    // The tallest the sheet gets: the window's height less a margin. It depends on the
    // window alone, never on the content, so content may size itself from it.
    readonly property real heightLimit: parent ? parent.height - 40 : 0

    // Where the keyboard goes as the sheet opens: its first control, or the chosen one of
    // its choices (a sheet of choices opens where the user left it).
    property bool opensOnChoice: false

    signal dismissed()

    // Scrolls the sheet just far enough to show `item` whole, clear of the footer.
    function showWhole(item) { scroller.show(item) }

    readonly property SheetFocusReturn focusReturn: SheetFocusReturn { sheet: root }
    // A reader meets the popup's own item as a dialog: named by its title, its text as
    // the description.
    Binding { target: Kit.accessibleOf(root.contentItem.parent); property: "name"; value: root.sheetItem ? root.sheetItem.title : "" }
    Binding { target: Kit.accessibleOf(root.contentItem.parent); property: "description"; value: root.sheetItem ? root.sheetItem.subtitle : "" }

    parent: Overlay.overlay
    x: Math.round((parent.width - width) / 2)
    y: Math.round((parent.height - height) / 2)
    width: sheetItem ? sheetItem.width : 0
    height: Math.min(flickable.contentHeight, heightLimit)
    modal: true
    // Keyboard focus moves into the sheet when it opens, so Escape reaches it and Tab walks
    // its controls.
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Rectangle {
        radius: 12
        color: palette.window
        border.width: 1
        border.color: Tokens.hairline
    }
    contentItem: Flickable {
        id: flickable
        clip: true
        contentWidth: width
        contentHeight: root.sheetItem ? root.sheetItem.height : 0
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { }
        FocusScroller {
            id: scroller
            flickable: flickable
            // The keyboard on the sheet itself (a control that went away) scrolls it too.
            keysFrom: root.contentItem.parent
            // The footer stays over the foot of the part in view.
            bottomInset: root.sheetItem ? root.sheetItem.footerCover : 0
        }
    }
    // The footer of a sheet that scrolls stays in view.
    Binding {
        target: root.sheetItem
        property: "visibleBottom"
        value: flickable.contentY + flickable.height
        when: root.sheetItem !== null
    }

    function placeKeyboard() { opensOnChoice ? Kit.focusChosenControl(contentItem) : Kit.focusFirstControl(contentItem) }
    // Placed as the sheet shows, before Qt hands it the keyboard: else the control the
    // keyboard was last on inside it would have it for a moment first. Placed again once
    // open, where Qt moved it meanwhile.
    onVisibleChanged: if (visible) placeKeyboard()
    onOpened: placeKeyboard()
    onShownChanged: shown ? open() : close()
    Component.onCompleted: if (shown) open()
    onClosed: if (shown) dismissed()
}
