import QtQuick
import Velmo.Onboarding

// The account popover opened in a window the size of the main window's corner.
Rectangle {
    id: root
    required property QtObject authManager

    width: 360
    height: 260
    color: palette.window

    AccountPopoverModel {
        id: accountModel
        authManager: root.authManager
    }
    AccountPopover {
        objectName: "popover"
        account: accountModel
        x: 24
        y: 24
    }
}
