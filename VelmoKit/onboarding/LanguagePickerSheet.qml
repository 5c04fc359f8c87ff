import QtQuick
import QtQuick.Controls
import Velmo.Ui
import Velmo.Ui.Kit

// The frame of the two language pickers (460 x 540): title and subtitle with an optional
// counter, a search field, the scrolling rows (or "No matches"), and a footer with an
// optional note and Done. The rows come from `rows`, drawn by `rowDelegate` (PickerRow),
// each as wide as the list.
Popup {
    id: root

    property string title
    property string subtitle
    property string counterText
    property bool atLimit: false
    property string note
    property string searchText
    property var rows: []
    // Each row takes `modelData` and `index` as required properties.
    property Component rowDelegate

    // Whether the sheet has shown: its rows are made from then on, not while it never shows.
    property bool shownOnce: false

    signal searchEdited(string text)
    signal doneClicked()

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 460
    // In a window too short for it the list gives up the difference.
    height: Math.min(540, parent ? parent.height - 40 : 540)
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape
    // Placed as the sheet shows, before Qt hands it the keyboard: else the control the
    // keyboard was last on inside it would have it for a moment first. Placed again once
    // open, where Qt moved it meanwhile.
    onVisibleChanged: {
        if (!visible)
            return
        shownOnce = true
        Kit.focusFirstControl(contentItem)
    }
    onOpened: Kit.focusFirstControl(contentItem)

    readonly property SheetFocusReturn focusReturn: SheetFocusReturn { sheet: root }

    // A screen reader names the sheet by its title, which it reads from the popup's own
    // item, the dialog on the bus (a Popup takes no Accessible of its own).
    Binding {
        target: root.contentItem.parent
        property: "title"
        value: root.title
    }
    Binding { target: Kit.accessibleOf(root.contentItem.parent); property: "name"; value: root.title }
    Binding { target: Kit.accessibleOf(root.contentItem.parent); property: "description"; value: root.subtitle }

    background: Rectangle {
        radius: 12
        color: palette.window
        border.width: 1
        border.color: Tokens.hairline
    }

    contentItem: Column {
        Item {
            width: root.width
            height: headerColumn.height + 18 + 14
            Column {
                id: headerColumn
                x: 20
                y: 18
                width: parent.width - 40 - (counter.visible ? counter.width + 8 : 0)
                spacing: 2
                KitText {
                    width: parent.width
                    text: root.title
                    size: 16
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                }
                KitText {
                    width: parent.width
                    text: root.subtitle
                    wrapMode: Text.WordWrap
                    inkOpacity: 0.55
                }
            }
            Rectangle {
                id: counter
                objectName: "pickerCounter"
                visible: root.counterText !== ""
                anchors.right: parent.right
                anchors.rightMargin: 20
                y: 18
                width: counterLabel.implicitWidth + 16
                height: counterLabel.implicitHeight + 6
                radius: height / 2
                color: root.atLimit ? Tokens.withOpacity(Tokens.gold, 0.14) : Tokens.withOpacity(Tokens.primaryInk, 0.05)
                KitText {
                    id: counterLabel
                    anchors.centerIn: parent
                    text: root.counterText
                    size: 11
                    font.weight: Font.DemiBold
                    color: root.atLimit ? Tokens.goldText : Tokens.secondaryText
                }
            }
        }
        // The search field.
        Rectangle {
            x: 20
            width: root.width - 40
            height: searchField.implicitHeight + 16
            radius: 8
            color: Tokens.withOpacity(Tokens.primaryInk, 0.05)
            SearchGlass {
                id: glass
                x: 11
                anchors.verticalCenter: parent.verticalCenter
            }
            KitTextField {
                id: searchField
                objectName: "pickerSearch"
                anchors.left: glass.right
                anchors.leftMargin: 7
                anchors.right: clearButton.visible ? clearButton.left : parent.right
                anchors.rightMargin: 11
                anchors.verticalCenter: parent.verticalCenter
                padding: 0
                background: null
                focusFrame: parent
                font.family: Kit.roundedFamily
                font.pixelSize: 14
                //% "Search languages"
                placeholderText: qsTrId("onboarding.language.picker.search")
                Accessible.name: placeholderText
                text: root.searchText
                onTextEdited: root.searchEdited(text)
            }
            KitButton {
                id: clearButton
                objectName: "pickerClear"
                visible: root.searchText !== ""
                anchors.right: parent.right
                anchors.rightMargin: 11
                anchors.verticalCenter: parent.verticalCenter
                width: 13
                height: 13
                focusRadius: 6.5
                //% "Clear search"
                Accessible.name: qsTrId("search.clear")
                background: Rectangle {
                    radius: 6.5
                    color: Tokens.withOpacity(Tokens.secondaryInk, 0.7)
                }
                contentItem: Item {
                    SymbolIcon {
                        anchors.centerIn: parent
                        symbol: "xmark"
                        size: 7
                        color: "white"
                    }
                }
                onClicked: root.searchEdited("")
            }
        }
        Item { width: 1; height: 4 }
        // Every row is made, in the list's order: Tab, Shift+Tab and the arrows walk them in
        // that order both ways, whichever part of the list shows (a list that made its rows
        // as they scroll into view would walk them in the order it made them).
        Flickable {
            id: list
            objectName: "pickerRows"
            width: root.width
            height: root.height - y - footerDivider.height - footer.height
            clip: true
            contentWidth: width
            contentHeight: rowColumn.height
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            // Page Down in the search field scrolls the list too.
            FocusScroller { flickable: list; keysFrom: root.contentItem }
            Column {
                id: rowColumn
                width: list.width
                // A list, whose rows Up and Down walk (not a group whose arrows choose).
                Accessible.role: Accessible.List
                Accessible.name: root.title
                topPadding: 4
                bottomPadding: 4
                // Row by row: a row toggled keeps the keyboard. Made once the sheet first
                // shows, and kept (a row picked closes the sheet from its own handler).
                KeyedRepeater {
                    id: rowRepeater
                    rows: root.shownOnce ? root.rows : []
                    delegate: root.rowDelegate
                }
            }
            KitText {
                objectName: "pickerEmpty"
                visible: rowRepeater.count === 0
                anchors.horizontalCenter: parent.horizontalCenter
                y: 32
                //% "No matches"
                text: qsTrId("onboarding.language.picker.empty")
                inkOpacity: 0.55
            }
        }
        Rectangle {
            id: footerDivider
            width: root.width
            height: 1
            color: Tokens.withOpacity(Tokens.hairline, 0.4)
        }
        Item {
            id: footer
            width: root.width
            height: doneButton.height + 24
            Row {
                objectName: "pickerLimitNote"
                visible: root.note !== ""
                x: 20
                anchors.verticalCenter: parent.verticalCenter
                spacing: 5
                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "exclamationmark.triangle.fill"
                    size: 11
                    color: { Tokens.primaryInk; return Tokens.iconInk(Tokens.gold) }
                }
                KitText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.note
                    color: Tokens.goldText
                    // The limit reached by a pick is told: the rows left turn disabled.
                    Announcement { text: root.note }
                }
            }
            VelmoPrimaryButton {
                id: doneButton
                objectName: "pickerDone"
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                isDefaultAction: true
                //% "Done"
                text: qsTrId("common.done")
                onClicked: root.doneClicked()
            }
        }
    }
}
