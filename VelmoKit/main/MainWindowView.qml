import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmo.Ui
import Velmo.Ui.Kit
import Velmo.Onboarding
import Velmo.Main

// The main window: a fixed sidebar (logo, the four page tiles, the account button) beside
// the selected page over a faint decoration. Which page shows is AppState's selected tab.
Rectangle {
    id: root

    required property MainWindowModel mainWindow

    color: palette.window
    implicitWidth: 960
    implicitHeight: 680

    // The keyboard starts on the shown page's tile, with the focus ring: Tab goes on from the
    // page the user is on, and a keyboard user sees where.
    readonly property bool shown: Window.window !== null && Window.window.visible
    onShownChanged: if (shown) Qt.callLater(focusShownPageTile)
    Component.onCompleted: if (shown) Qt.callLater(focusShownPageTile)
    function focusShownPageTile() {
        for (let i = 0; i < tiles.count; ++i) {
            const tile = tiles.itemAt(i)
            if (tile && tile.selected) {
                tile.forceActiveFocus(Qt.TabFocusReason)
                return
            }
        }
    }

    // A control on a page that shows another page (Open Settings) goes with its page: the
    // keyboard goes on from the new page's tile instead of from nothing.
    Connections {
        target: root.mainWindow
        function onSelectedTabChanged() { Qt.callLater(root.keepKeyboardOnAControl) }
    }
    function keepKeyboardOnAControl() {
        const window = root.Window.window
        const focused = window ? window.activeFocusItem : null
        if (!window || (focused && focused.visible && focused.activeFocusOnTab))
            return
        for (let i = 0; i < tiles.count; ++i) {
            const tile = tiles.itemAt(i)
            if (tile && tile.selected) {
                tile.forceActiveFocus(Kit.lastFocusFromKeyboard(window) ? Qt.TabFocusReason : Qt.OtherFocusReason)
                return
            }
        }
    }

    AccountPopoverModel {
        id: account
        authManager: root.mainWindow.authManager
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            id: sidebar
            objectName: "sidebar"
            Layout.preferredWidth: 80
            Layout.minimumWidth: 80
            Layout.maximumWidth: 80
            Layout.fillHeight: true
            color: Tokens.withOpacity(Tokens.primaryInk, 0.03)

            ColumnLayout {
                anchors.fill: parent
                spacing: 0

                KitButton {
                    objectName: "logoButton"
                    focusRadius: 18
                    Accessible.name: homeToolTip.text
                    // The Home tile has the same name: the logo says it is the logo.
                    //% "Velmo Rire"
                    Accessible.description: qsTrId("Velmo Rire")
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 20
                    Layout.bottomMargin: 16
                    implicitWidth: 36
                    implicitHeight: 36
                    hoverEnabled: true
                    SidebarToolTip {
                        id: homeToolTip
                        objectName: "homeToolTip"
                        shown: parent.hovered
                        //% "Home"
                        text: qsTrId("Home")
                    }
                    contentItem: Item {
                        SymbolIcon { anchors.centerIn: parent; symbol: "waveform.circle.fill"; size: 32; color: Tokens.accentIcon }
                    }
                    onClicked: root.mainWindow.select(0)
                }
                ZenDivider {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.bottomMargin: 12
                    implicitWidth: 24
                    color: Tokens.accent
                }
                Column {
                    Layout.alignment: Qt.AlignHCenter
                    spacing: 2
                    Repeater {
                        id: tiles
                        model: root.mainWindow.pages
                        delegate: PageTile {
                            required property var modelData
                            page: modelData
                            selected: root.mainWindow.selectedTab === modelData.tab
                            onClicked: root.mainWindow.select(modelData.tab)
                        }
                    }
                }
                Item { Layout.fillHeight: true }
                ZenDivider {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.bottomMargin: 10
                    implicitWidth: 24
                    color: Tokens.accent
                }
                KitButton {
                    id: accountButton
                    objectName: "accountButton"
                    focusRadius: 19
                    Accessible.name: accountToolTip.text
                    Layout.alignment: Qt.AlignHCenter
                    Layout.bottomMargin: 16
                    implicitWidth: 38
                    implicitHeight: 38
                    hoverEnabled: true
                    SidebarToolTip {
                        id: accountToolTip
                        shown: parent.hovered && !popover.visible
                        //% "Account"
                        text: qsTrId("Account")
                    }
                    background: Rectangle {
                        radius: 19
                        color: root.mainWindow.isAuthenticated ? Tokens.withOpacity(Tokens.accent, 0.1)
                                                               : Tokens.withOpacity(Tokens.primaryInk, 0.05)
                    }
                    contentItem: Item {
                        KitText {
                            objectName: "accountInitial"
                            visible: root.mainWindow.isAuthenticated
                            anchors.centerIn: parent
                            text: root.mainWindow.accountInitial
                            size: 14
                            font.weight: Font.DemiBold
                            color: Tokens.accentText
                        }
                        SymbolIcon {
                            visible: !root.mainWindow.isAuthenticated
                            anchors.centerIn: parent
                            symbol: "person.crop.circle"
                            size: 17
                            color: Tokens.secondaryInk
                        }
                    }
                    onClicked: popover.visible ? popover.close() : popover.open()

                    AccountPopover {
                        id: popover
                        objectName: "accountPopover"
                        account: account
                        // A press on the button itself must not close the popover first, or
                        // the click that follows would open it again: the button toggles.
                        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
                        // Opens towards the page, clear of the sidebar, level with the
                        // button's bottom.
                        x: sidebar.width - accountButton.x + 12
                        y: accountButton.height - height
                    }
                }
            }
        }

        Item {
            id: detail
            objectName: "detail"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            BlurredDisc {
                objectName: "accentDisc"
                diameter: 400
                blur: 100
                x: (detail.width - width) / 2 - 60
                y: (detail.height - height) / 2 - 100
                color: Tokens.withOpacity(Tokens.accent, 0.025)
            }
            BlurredDisc {
                diameter: 250
                blur: 80
                x: (detail.width - width) / 2 + 120
                y: (detail.height - height) / 2 + 100
                color: Tokens.withOpacity(Tokens.gold, 0.015)
            }

            // The page for the selected tab; a new tab builds a new page, which fades in.
            Loader {
                id: page
                objectName: "page"
                anchors.fill: parent
                // Below the notice that the sign-in was not saved, which stays until OK.
                anchors.topMargin: sessionNotSaved.visible ? sessionNotSaved.y + sessionNotSaved.height : 0
                sourceComponent: [homePage, writingPage, settingsPage, helpPage][root.mainWindow.selectedTab]
                onLoaded: fadeIn.restart()
                NumberAnimation { id: fadeIn; target: page.item; property: "opacity"; from: 0; to: 1; duration: 150; easing.type: Easing.InOutQuad }
            }

            NoticeBanner {
                id: signOutFailure
                objectName: "signOutFailure"
                visible: account.signOutFailure !== ""
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 16
                message: account.signOutFailure
                tone: Tokens.Error
                //% "OK"
                actionTitle: qsTrId("action.ok")
                hasAction: true
                onActionTriggered: account.dismissSignOutFailure()
            }
            NoticeBanner {
                id: sessionNotSaved
                objectName: "sessionNotSaved"
                visible: account.sessionNotSavedNotice !== ""
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: signOutFailure.visible ? signOutFailure.bottom : parent.top
                anchors.margins: 16
                message: account.sessionNotSavedNotice
                tone: Tokens.Warning
                //% "OK"
                actionTitle: qsTrId("action.ok")
                hasAction: true
                onActionTriggered: account.dismissSessionNotSavedNotice()
            }
        }
    }

    Component { id: homePage; HomePage { mainWindow: root.mainWindow } }
    Component { id: writingPage; WritingPage { mainWindow: root.mainWindow } }
    Component { id: settingsPage; SettingsPage { mainWindow: root.mainWindow } }
    Component { id: helpPage; HelpPage { mainWindow: root.mainWindow } }

    // A tile of the sidebar: its whole 60 x 52 rectangle answers the click.
    component PageTile: KitButton {
        id: tile
        property var page
        property bool selected: false

        focusRadius: 12
        // Read as a tab with its page's name, the shown page as the selected one; the tooltip
        // is its description when it says more than the name.
        accessibleRole: Accessible.PageTab
        Accessible.name: page.label
        Accessible.description: page.tooltip !== page.label ? page.tooltip : ""
        Accessible.selectable: true
        Accessible.selected: tile.selected
        objectName: "tile-" + page.label
        width: 60
        height: 52
        hoverEnabled: true
        SidebarToolTip {
            objectName: "toolTip-" + tile.page.label
            shown: tile.hovered
            text: page.tooltip
        }
        background: Rectangle {
            radius: 12
            color: tile.selected ? Tokens.withOpacity(Tokens.accent, 0.08) : "transparent"
            Behavior on color { ColorAnimation { duration: 200; easing.type: Easing.InOutQuad } }
        }
        contentItem: Item {
            Column {
                anchors.centerIn: parent
                spacing: 3
                Item {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 22; height: 22
                    SymbolIcon {
                        anchors.centerIn: parent
                        symbol: tile.selected ? tile.page.selectedIcon : tile.page.icon
                        size: 18
                        color: tile.selected ? Tokens.accentIcon : Tokens.secondaryText
                    }
                }
                KitText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: tile.page.label
                    size: 11
                    font.weight: tile.selected ? Font.DemiBold : Font.Medium
                    // The sidebar's small labels in a stronger ink than secondary text: their
                    // strokes are thin.
                    inkOpacity: 0.72
                    color: tile.selected ? Tokens.accentText : Tokens.withOpacity(Tokens.primaryInk, readableOpacity)
                }
            }
        }
    }
}
