import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmo.Ui
import Velmo.Ui.Kit
import Velmo.Onboarding

// The account panel the main window's account button opens: who is signed in and
// "Sign Out" behind a confirmation, or, signed out, a button to the sign-in view in a sheet.
// `account` outlives the popover, so a sign-out that fails after it closed is still told.
Popup {
    id: root

    required property AccountPopoverModel account

    width: 310
    padding: 24
    modal: false
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // Each panel and sheet opens with the keyboard on its first control (the confirmation's
    // is Cancel).
    onOpened: Kit.focusFirstControl(contentItem)
    readonly property SheetFocusReturn focusReturn: SheetFocusReturn { sheet: root }
    //% "Account"
    // A reader meets the popup's own item as a dialog: named by its title, its text as
    // the description.
    Binding { target: Kit.accessibleOf(root.contentItem.parent); property: "name"; value: qsTrId("Account") }

    background: Rectangle {
        radius: 12
        color: palette.window
        border.width: 1
        border.color: Tokens.hairline
    }

    contentItem: Loader {
        sourceComponent: root.account.isAuthenticated ? signedInContent : signedOutContent
    }

    Component {
        id: signedInContent
        ColumnLayout {
            spacing: 20
            RowLayout {
                objectName: "accountHeader"
                Layout.fillWidth: true
                spacing: 14
                Rectangle {
                    implicitWidth: 40
                    implicitHeight: 40
                    radius: 20
                    color: Tokens.withOpacity(Tokens.accent, 0.1)
                    KitText {
                        objectName: "avatarInitial"
                        anchors.centerIn: parent
                        text: root.account.initial
                        size: 15
                        font.weight: Font.DemiBold
                        color: Tokens.accentText
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 3
                    KitText {
                        objectName: "accountTitle"
                        Layout.fillWidth: true
                        text: root.account.title
                        size: 14
                        font.weight: Font.Medium
                        maximumLineCount: 1
                        elide: Text.ElideRight
                    }
                    KitText {
                        objectName: "accountEmail"
                        visible: root.account.showsEmailLine
                        Layout.fillWidth: true
                        text: root.account.emailLine
                        inkOpacity: 0.55
                        maximumLineCount: 1
                        elide: Text.ElideRight
                    }
                }
            }
            ZenDivider {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 32
                color: Tokens.accent
            }
            KitButton {
                objectName: "signOutButton"
                Accessible.name: signOutLabel.text
                Layout.fillWidth: true
                implicitHeight: signOutLabel.implicitHeight + 12
                enabled: !root.account.isSigningOut
                contentItem: KitText {
                    id: signOutLabel
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    //% "Sign Out"
                    text: qsTrId("auth.signOut")
                    font.weight: Font.Medium
                    inkOpacity: 0.86
                }
                // The confirmation takes the popover's place rather than lying over it, and
                // the keyboard goes straight to it: no stop on the account button between.
                onClicked: {
                    confirmation.accountButton = root.focusReturn.opener
                    root.focusReturn.placedElsewhere()
                    root.close()
                    confirmation.open()
                    confirmation.focusReturn.placedElsewhere()
                }
            }
        }
    }

    Component {
        id: signedOutContent
        ColumnLayout {
            spacing: 20
            RowLayout {
                Layout.fillWidth: true
                spacing: 14
                Rectangle {
                    implicitWidth: 40
                    implicitHeight: 40
                    radius: 20
                    color: Tokens.faintFill
                    SymbolIcon { anchors.centerIn: parent; symbol: "person.crop.circle"; size: 17; color: Tokens.secondaryInk }
                }
                KitText {
                    objectName: "notSignedIn"
                    Layout.fillWidth: true
                    //% "You are not signed in."
                    text: qsTrId("auth.notSignedIn")
                    size: 14
                    inkOpacity: 0.55
                    wrapMode: Text.WordWrap
                }
            }
            KitButton {
                objectName: "signInButton"
                focusRadius: 10
                Accessible.name: signInLabel.text
                Layout.fillWidth: true
                implicitHeight: signInLabel.implicitHeight + 16
                background: Rectangle { radius: 10; color: Tokens.accent }
                contentItem: KitText {
                    id: signInLabel
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    //% "Sign In"
                    text: qsTrId("auth.signIn")
                    font.weight: Font.DemiBold
                    color: "white"
                }
                onClicked: signInSheet.open()
            }
        }
    }

    // The confirmation, as a kit sheet: Cancel, and Sign Out in the danger colour. Cancel
    // (or Escape) brings the popover back as it was, the keyboard straight on its Sign Out
    // (Escape there still gives it to the account button); after Sign Out the keyboard is
    // with the account button.
    Popup {
        id: confirmation
        objectName: "signOutConfirmation"
        property bool signingOut: false
        property Item accountButton: null
        onAboutToShow: signingOut = false
        onClosed: {
            if (!signingOut) {
                Qt.callLater(reopenPopover)
            } else if (accountButton && accountButton.visible && accountButton.enabled) {
                accountButton.forceActiveFocus(Qt.TabFocusReason)
            }
        }
        function reopenPopover() {
            root.open()
            root.focusReturn.opener = accountButton
        }
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        focus: true
        padding: 0
        closePolicy: Popup.CloseOnEscape
        onOpened: Kit.focusFirstControl(contentItem)
        readonly property SheetFocusReturn focusReturn: SheetFocusReturn { sheet: confirmation }
        // A reader meets the popup's own item as a dialog: named by its title, its text as
        // the description.
        Binding { target: Kit.accessibleOf(confirmation.contentItem.parent); property: "name"; value: confirmationChrome.title }
        Binding { target: Kit.accessibleOf(confirmation.contentItem.parent); property: "description"; value: confirmationText.text }
        background: Rectangle {
            radius: 12
            color: palette.window
            border.width: 1
            border.color: Tokens.hairline
        }
        contentItem: SheetChrome {
            id: confirmationChrome
            implicitWidth: 380
            //% "Sign Out"
            title: qsTrId("auth.signOut")
            KitText {
                id: confirmationText
                width: confirmationChrome.contentWidth
                //% "Velmo will stop working until you sign in again."
                text: qsTrId("auth.signOut.warning")
                wrapMode: Text.WordWrap
                size: 14
                inkOpacity: 0.8
            }
            footer: [
                VelmoSecondaryButton {
                    objectName: "cancelSignOut"
                    //% "Cancel"
                    text: qsTrId("action.cancel")
                    onClicked: confirmation.close()
                },
                VelmoPrimaryButton {
                    objectName: "confirmSignOut"
                    text: qsTrId("auth.signOut")
                    tint: Tokens.danger
                    onClicked: {
                        confirmation.signingOut = true
                        confirmation.close()
                        root.account.confirmSignOut()
                    }
                }
            ]
        }
    }

    Popup {
        id: signInSheet
        objectName: "signInSheet"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        focus: true
        width: 520
        height: 520
        padding: 0
        //% "Sign In"
        // A reader meets the popup's own item as a dialog: named by its title, its text as
        // the description.
        Binding { target: Kit.accessibleOf(signInSheet.contentItem.parent); property: "name"; value: qsTrId("auth.signIn") }
        background: Rectangle { radius: 12; color: palette.window }
        contentItem: Loader {
            active: signInSheet.visible
            sourceComponent: SignInView {
                signInService: root.account.authManager
                onSignedIn: signInSheet.close()
            }
        }
    }
}
