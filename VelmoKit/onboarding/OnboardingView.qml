import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmo.Ui
import Velmo.Ui.Kit
import Velmo.Onboarding

// The first-run flow in the onboarding window: the stage header, the current step and the
// navigation bar. Every rule is in OnboardingController; this view shows its state and
// passes the user's taps on, each with the step it was offered on.
Rectangle {
    id: root

    required property OnboardingController controller
    // The practice lessons need a working hotkey.
    signal tutorialActivated()
    // The user finished onboarding; sent once.
    signal finished()

    // The step the navigation bar's buttons act for: it follows the flow once a step
    // change has played out, so a second tap during the change is not taken for the new step.
    property int offeredStep: -1
    // Step changes before the view is complete (the start position) show no transition.
    property bool complete: false
    property string shownStep

    color: palette.window
    implicitWidth: 740
    implicitHeight: 700

    Connections {
        target: root.controller
        function onTutorialActivated() { root.tutorialActivated() }
        function onCompleted() { root.finished() }
        // A step may move the flow on while it is being built (the sign-in view of a user
        // who is signed in already): the new step is shown once that build has ended.
        function onStepChanged() {
            if (!root.complete)
                return
            if (root.replacing)
                Qt.callLater(root.showCurrentStep)
            else
                root.showCurrentStep()
        }
    }
    Timer {
        id: offerTimer
        interval: Tokens.page.duration
        onTriggered: {
            root.offeredStep = root.controller.currentStep
            root.focusStep(false)
        }
    }

    // The keyboard starts on the step's first control (once the step has come in, the
    // forward button when the step has none), unless something on the new step took focus
    // already. The ring shows it, so a keyboard user sees what Space would press.
    function focusStep(comeIn) {
        const step = steps.currentItem
        // A step not ready for the keyboard yet places it itself once it is.
        if (!step || !Window.window || step.waitsForKeyboard === true)
            return
        // The step itself holds the focus the stack view gave it: that is no control's.
        const focused = Window.activeFocusItem
        for (let item = focused ? focused.parent : null; item; item = item.parent) {
            if (item === step)
                return
        }
        const first = step.nextItemInFocusChain(true)
        let inside = false
        for (let item = first ? first.parent : null; item; item = item.parent) {
            if (item === step)
                inside = true
        }
        if (first && first !== step && (inside || !comeIn))
            first.forceActiveFocus(Qt.TabFocusReason)
    }

    // The flow starts when the window is first shown: the start position is applied then,
    // without a transition, and the step shown appears.
    readonly property bool shown: Window.window !== null && Window.window.visible
    onShownChanged: if (shown) appear()
    Component.onCompleted: if (shown) appear()

    function appear() {
        if (complete)
            return
        controller.viewAppeared()
        complete = true
        offeredStep = controller.currentStep
        shownStep = controller.currentStepId
        steps.replace(null, stepComponent(shownStep), {}, StackView.Immediate)
        nameStepArea()
        Qt.callLater(() => focusStep(false))
    }

    // While a step is being built.
    property bool replacing: false

    // The keyboard goes from the step going out straight to the new step's first control,
    // before the old one's controls hide: a reader hears nothing of the step just left, nor
    // the frame of the new one, on the way. (The view itself, which a reader does not
    // meet, holds it while the new step is built.) On the bar, it stays until then.
    function showCurrentStep() {
        if (controller.currentStepId === shownStep)
            return
        shownStep = controller.currentStepId
        const focused = Window.activeFocusItem
        let inStep = false
        for (let item = focused; item && !inStep; item = item.parent)
            inStep = item === steps
        if (inStep) {
            Kit.placeFocusItself(Window.window)
            root.forceActiveFocus()
        }
        replacing = true
        steps.replace(null, stepComponent(shownStep))
        replacing = false
        nameStepArea()
        focusStep(true)
        tellStepWithoutControls()
        offerTimer.restart()
    }

    // A step the keyboard cannot go into (it has no controls; the keyboard stays on the bar)
    // gives a reader no focus to follow: its title is told instead, each time it comes.
    function tellStepWithoutControls() {
        const step = steps.currentItem
        const focused = Window.activeFocusItem
        for (let item = focused; item; item = item.parent) {
            if (item === step)
                return
        }
        stepTold.text = ""
        stepTold.text = step ? titleOf(step) : ""
    }
    // A reader names the new places around the keyboard as it comes to them: the step is a
    // pane named by its title, so the step's title is said as the keyboard enters it (the
    // stack that holds the steps is no place of its own, which a reader would call a bare
    // "layered pane").
    function nameStepArea() {
        const step = steps.currentItem
        if (!step)
            return
        const accessible = Kit.accessibleOf(step)
        accessible.role = Accessible.Pane
        accessible.name = titleOf(step)
    }
    function titleOf(item) {
        if (item.objectName === "title" && item.text !== undefined)
            return item.text
        for (let i = 0; i < item.children.length; ++i) {
            const title = titleOf(item.children[i])
            if (title !== "")
                return title
        }
        return ""
    }
    Announcement { id: stepTold }

    function stepComponent(identifier) {
        switch (identifier) {
        case "welcome": return welcomeStep
        case "signIn": return signInStep
        case "permissions": return permissionsStep
        case "hotkey": return hotkeyStep
        case "languageSetup": return languageStep
        case "tutorial": return practiceStep
        case "closing": return closingStep
        }
        return emptyStep
    }

    // Says once that the sign-in could not be saved for the next start.
    AccountPopoverModel {
        id: account
        authManager: root.controller.authManager
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        OnboardingStageHeader {
            Layout.fillWidth: true
            Layout.topMargin: 24
            Layout.bottomMargin: 16
            stage: root.controller.stageIndex
            title: root.controller.stageTitle
        }

        NoticeBanner {
            objectName: "sessionNotSaved"
            visible: account.sessionNotSavedNotice !== ""
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.bottomMargin: 12
            message: account.sessionNotSavedNotice
            tone: Tokens.Warning
            //% "OK"
            actionTitle: qsTrId("action.ok")
            hasAction: true
            onActionTriggered: account.dismissSessionNotSavedNotice()
        }

        StackView {
            id: steps
            objectName: "stepArea"
            Accessible.ignored: true
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            // The new step comes in from the trailing edge, the old one leaves toward the
            // leading edge, whichever way the user goes.
            replaceEnter: Transition {
                ParallelAnimation {
                    NumberAnimation { property: "x"; from: steps.width * 0.25; to: 0; duration: Tokens.page.duration; easing.type: Tokens.page.easing }
                    NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Tokens.page.duration; easing.type: Tokens.page.easing }
                }
            }
            replaceExit: Transition {
                ParallelAnimation {
                    NumberAnimation { property: "x"; from: 0; to: -steps.width * 0.25; duration: Tokens.page.duration; easing.type: Tokens.page.easing }
                    NumberAnimation { property: "opacity"; from: 1; to: 0; duration: Tokens.page.duration; easing.type: Tokens.page.easing }
                }
            }
        }

        OnboardingNavigationBar {
            id: navigationBar
            objectName: "navigationBar"
            Layout.fillWidth: true
            Layout.topMargin: 12
            Layout.bottomMargin: 24
            controller: root.controller
            offeredStep: root.offeredStep
        }
    }

    Component {
        id: welcomeStep
        OnboardingWelcomeStep {}
    }
    Component {
        id: signInStep
        SignInView {
            signInService: root.controller.authManager
            color: "transparent"
            onSignedIn: root.controller.signInCompleted()
        }
    }
    Component {
        id: permissionsStep
        OnboardingPermissionsStep { controller: root.controller }
    }
    Component {
        id: hotkeyStep
        OnboardingHotkeyStep { check: root.controller.hotkeyCheck }
    }
    Component {
        id: languageStep
        OnboardingLanguageStep {
            setup: root.controller.languageSetup
            // Retry saves as Next does, and the keyboard waits on Next, busy, as it does
            // there: the banner that goes would hand it to a control of the step the save
            // then leaves, a stop a reader hears for nothing.
            onRetryRequested: {
                navigationBar.takeKeyboard()
                root.controller.retryLanguageSave(root.offeredStep)
            }
        }
    }
    Component {
        id: practiceStep
        OnboardingPracticeStep { practice: root.controller.practice }
    }
    Component {
        id: closingStep
        OnboardingClosingStep {
            keyName: root.controller.closingKeyName
            onContinueClicked: root.controller.finish()
        }
    }
    Component {
        id: emptyStep
        Item {}
    }
}
