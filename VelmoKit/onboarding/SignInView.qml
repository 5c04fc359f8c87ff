import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmo.Ui
import Velmo.Ui.Kit
import Velmo.Onboarding

// The one place a user signs in: Google or Apple in the browser, or a link by e-mail.
// It sizes itself to its host, and scrolls when that is too short; every rule is in
// SignInViewModel.
ScrollingPage {
    id: root

    // The shared AuthManager.
    property QtObject signInService: null
    // Once, as soon as a session exists and nothing is loading.
    signal signedIn()

    readonly property alias viewModel: model
    // Shown once the window around it is visible (the shell connects to `signedIn` first).
    readonly property bool shown: Window.window !== null && Window.window.visible

    property color color: palette.window
    background: Rectangle { color: root.color }
    showsScrollBar: true
    implicitWidth: 580
    implicitHeight: 640

    SignInViewModel {
        id: model
        authManager: root.signInService
        onSignedIn: root.signedIn()
    }

    onShownChanged: if (shown) appear()
    Component.onCompleted: if (shown) appear()
    function appear() {
        model.viewShown()
        Qt.callLater(focusArea)
    }

    // The keyboard starts on the first control of the area that shows (a method, the waiting
    // card's close button); the e-mail form gives it to its field itself. At first it waits
    // while a stored sign-in is being restored: signed in, the view gives way at once, and a
    // reader would have heard a button of a view already gone.
    readonly property int area: model.area
    property int focusedArea: -1
    readonly property bool waitsForKeyboard: focusedArea === -1 && model.isLoading
    onAreaChanged: if (shown) Qt.callLater(focusArea)
    onWaitsForKeyboardChanged: if (shown && !waitsForKeyboard) Qt.callLater(focusArea)
    function focusArea() {
        // An onboarding step on its way out gives the keyboard to nothing.
        const leaving = root.StackView.view !== null && root.StackView.status !== StackView.Active
        if (leaving || waitsForKeyboard || model.area === focusedArea)
            return
        focusedArea = model.area
        if (model.area !== SignInViewModel.EmailForm)
            Kit.focusFirstControl(content)
    }

    ColumnLayout {
        // The view's height when it fits; taller, scrolling, when it does not.
        width: root.availableWidth
        height: Math.max(root.availableHeight, implicitHeight)
        spacing: 0

        // The two flexible spaces share what is left alike; the top one keeps at least 76.
        Item { Layout.fillHeight: true; Layout.minimumHeight: 76; Layout.preferredHeight: 76 }

        SetupHeader {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            //% "Sign in to Velmo Rire"
            title: qsTrId("auth.signIn.title")
            //% "Velmo Rire turns what you say into polished text wherever you type. Sign in to start writing with your voice."
            subtitle: qsTrId("auth.signIn.description")
            titleStyle: SetupHeader.Ceremonial
            systemImage: "person.crop.circle"
            tone: Tokens.accent
            maxSubtitleWidth: 430
        }

        Item { Layout.preferredHeight: 42 }

        ColumnLayout {
            id: content
            objectName: "content"
            Layout.alignment: Qt.AlignHCenter
            Layout.fillWidth: true
            spacing: 14

            MethodButtons {
                visible: model.area === SignInViewModel.Methods
                Layout.alignment: Qt.AlignHCenter
                Layout.fillWidth: true
                Layout.maximumWidth: 320
            }
            WaitingCard {
                visible: model.area === SignInViewModel.Waiting
                Layout.alignment: Qt.AlignHCenter
                Layout.fillWidth: true
                Layout.maximumWidth: 340
            }
            EmailForm {
                visible: model.area === SignInViewModel.EmailForm
                Layout.alignment: Qt.AlignHCenter
                Layout.fillWidth: true
                Layout.maximumWidth: 380
            }

            KitText {
                objectName: "errorLine"
                visible: model.errorMessage !== ""
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: model.errorMessage
                color: Tokens.dangerText
                Accessible.ignored: true
                Announcement { anchors.fill: parent; text: model.errorMessage }
            }

            Rectangle {
                objectName: "statusPill"
                visible: model.statusMessage !== ""
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: pillRow.implicitWidth + 40
                implicitHeight: pillRow.implicitHeight + 16
                radius: height / 2
                color: Tokens.withOpacity(Tokens.accent, 0.08)
                Row {
                    id: pillRow
                    anchors.centerIn: parent
                    spacing: 8
                    SymbolIcon { symbol: "envelope.open.fill"; size: 14; color: Tokens.accentText; anchors.verticalCenter: parent.verticalCenter }
                    KitText {
                        text: model.statusMessage
                        size: 14
                        color: Tokens.accentText
                        Accessible.ignored: true
                        Announcement { anchors.fill: parent; text: model.statusMessage }
                    }
                }
            }
        }

        Item { Layout.fillHeight: true; Layout.preferredHeight: 76 }

        KitText {
            objectName: "legalNotice"
            Layout.fillWidth: true
            Layout.leftMargin: 40
            Layout.rightMargin: 40
            Layout.bottomMargin: 20
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            //% "By continuing you agree to the Velmo Rire Terms of Service and Privacy Policy."
            text: qsTrId("auth.legalNotice")
            inkOpacity: 0.55 * 0.6
        }
    }

    component MethodButtons: ColumnLayout {
        spacing: 14

        MethodButton {
            objectName: "googleButton"
            Layout.fillWidth: true
            inverted: true
            //% "Continue with Google"
            text: qsTrId("auth.continueWithGoogle")
            onClicked: model.signInWithGoogle()
        }
        MethodButton {
            objectName: "appleButton"
            Layout.fillWidth: true
            symbol: "apple.logo"
            //% "Continue with Apple"
            text: qsTrId("auth.continueWithApple")
            onClicked: model.signInWithApple()
        }
        MethodButton {
            objectName: "emailButton"
            Layout.fillWidth: true
            symbol: "envelope.fill"
            symbolSize: 15
            //% "Continue with E-mail"
            text: qsTrId("auth.continueWithEmail")
            onClicked: model.openEmailForm()
        }
    }

    // A method button: the whole rounded rectangle answers the click.
    component MethodButton: KitButton {
        id: button
        property bool inverted: false
        property string symbol
        property real symbolSize: 18

        focusRadius: 8
        // Kept on while a sign-in loads with the keyboard on it (a press then does nothing):
        // turned off, it would hand the keyboard to the view around it, which a reader hears
        // as an unnamed panel, and get it back without its ring.
        enabled: !model.isLoading || activeFocus
        implicitHeight: 48
        opacity: model.isLoading ? 0.5 : 1
        hoverEnabled: true

        background: Rectangle {
            y: button.inverted ? 2 : 0
            height: button.inverted ? 44 : 48
            width: parent.width
            radius: 8
            color: button.inverted ? Tokens.primaryInk : Tokens.withOpacity(Tokens.primaryInk, button.down ? 0.1 : 0.06)
        }
        contentItem: Item {
            Row {
                anchors.centerIn: parent
                spacing: 8
                // The "G" filled with red, yellow, green and blue from its top-left corner
                // to its bottom-right one.
                Canvas {
                    visible: button.inverted
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16
                    height: 22
                    onPaint: {
                        const context = getContext("2d")
                        context.reset()
                        const gradient = context.createLinearGradient(0, 0, width, height)
                        gradient.addColorStop(0, "#ea4335")
                        gradient.addColorStop(0.33, "#fbbc05")
                        gradient.addColorStop(0.66, "#34a853")
                        gradient.addColorStop(1, "#4285f4")
                        context.fillStyle = gradient
                        context.font = "bold 18px \"" + Kit.roundedFamily + "\""
                        context.fillText("G", 1, height - 4)
                    }
                }
                SymbolIcon {
                    visible: button.symbol !== ""
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: button.symbol
                    size: button.symbolSize
                    color: Tokens.primaryInk
                }
                KitText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: button.text
                    size: 15
                    font.weight: Font.Medium
                    color: button.inverted ? palette.window : Tokens.primaryInk
                }
            }
        }
    }

    component WaitingCard: Rectangle {
        id: card
        objectName: "waitingCard"
        implicitHeight: cardRow.implicitHeight + 28
        radius: 16
        color: Tokens.withOpacity(Tokens.primaryInk, 0.025)
        border.width: 0.7
        border.color: Tokens.withOpacity(Tokens.primaryInk, 0.055)
        RowLayout {
            id: cardRow
            anchors.fill: parent
            anchors.leftMargin: 20
            anchors.rightMargin: 20
            spacing: 14
            KitProgressRing {
                objectName: "browserWaitIndicator"
                running: card.visible
                // Read as a busy progress bar that says what it waits for.
                Accessible.role: Accessible.ProgressBar
                //% "Waiting for your browser"
                Accessible.name: qsTrId("auth.waitingForBrowser")
                Accessible.onRoleChanged: if (Accessible.role !== Accessible.ProgressBar) Accessible.role = Accessible.ProgressBar
            }
            KitText {
                text: model.waitingTitle
                size: 14
                font.weight: Font.DemiBold
                Layout.fillWidth: true
                elide: Text.ElideRight
            }
            KitButton {
                objectName: "chooseAnotherMethod"
                focusRadius: 12
                Accessible.name: anotherMethodTip.text
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
                hoverEnabled: true
                KitToolTip {
                    id: anotherMethodTip
                    visible: parent.hovered
                    //% "Choose another method"
                    text: qsTrId("auth.chooseAnotherMethod")
                }
                contentItem: Item {
                    SymbolIcon { anchors.centerIn: parent; symbol: "xmark"; size: 11; color: Tokens.secondaryInk }
                }
                background: Rectangle { radius: 12; color: parent.hovered ? Tokens.subtleFill : "transparent" }
                onClicked: model.chooseAnotherMethod()
            }
        }
    }

    component EmailForm: ColumnLayout {
        spacing: 14

        KitButton {
            objectName: "backButton"
            focusRadius: 4
            Accessible.name: backLabel.text
            // As a method button, kept on while loading with the keyboard on it.
            enabled: !model.isLoading || activeFocus
            opacity: model.isLoading ? 0.5 : 1
            implicitWidth: backRow.implicitWidth
            implicitHeight: backRow.implicitHeight + 4
            contentItem: Item {
                Row {
                    id: backRow
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    SymbolIcon { anchors.verticalCenter: parent.verticalCenter; symbol: "chevron.left"; size: 12; color: Tokens.secondaryInk }
                    //% "Back"
                    KitText { id: backLabel; text: qsTrId("nav.back"); size: 13; font.weight: Font.Medium; color: Tokens.secondaryText }
                }
            }
            onClicked: model.closeEmailForm()
        }

        KitTextField {
            id: field
            objectName: "emailField"
            Layout.fillWidth: true
            // Kept while the link is sent, with the keyboard in it: a field turned off would
            // hand the keyboard to the view around it.
            readOnly: model.isLoading
            //% "you@example.com"
            placeholderText: qsTrId("auth.email.placeholder")
            //% "E-mail address"
            Accessible.name: qsTrId("auth.email.label")
            text: model.email
            onTextEdited: model.email = text
            font.family: Kit.roundedFamily
            font.pixelSize: 14
            padding: 14
            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
            background: Rectangle {
                radius: 8
                color: Tokens.withOpacity(Tokens.primaryInk, 0.04)
                border.width: 0.5
                border.color: Tokens.withOpacity(Tokens.primaryInk, field.activeFocus ? 0.3 : 0.1)
            }
            onAccepted: model.sendMagicLink()
            onVisibleChanged: if (visible) forceActiveFocus()
        }

        VelmoPrimaryButton {
            objectName: "sendButton"
            Layout.fillWidth: true
            implicitHeight: 40
            tint: Tokens.accent
            // Busy while the link goes, it keeps the keyboard (a press then does nothing).
            enabled: model.canSend || model.isLoading
            busy: model.isLoading
            text: model.sendLabel
            onClicked: model.sendMagicLink()
        }
    }
}
