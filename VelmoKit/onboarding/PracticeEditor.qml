import QtQuick
import QtQuick.Controls
import Velmo.Ui
import Velmo.Ui.Kit
import Velmo.Onboarding

// The practice editor: a plain, borderless text area the pipeline pastes into like any
// other application's field. The lesson's text replaces the editor's only when the two
// differ, so typing keeps the cursor, the selection and undo; each new focus request
// from the lesson focuses the editor once, after the current update.
ScrollView {
    id: root

    required property OnboardingPractice practice
    padding: 0
    // Whether the editor has the keyboard, for the card around it to show the focus ring.
    readonly property bool editing: area.activeFocus
    // The last focus request acted on; 0 never focuses.
    property int lastFocusRequest: 0

    function takeFocusRequest() {
        if (practice.focusRequest === lastFocusRequest)
            return
        lastFocusRequest = practice.focusRequest
        Qt.callLater(function() {
            if (area.Window.window)
                area.forceActiveFocus()
        })
    }

    TextArea {
        id: area
        objectName: "practiceEditor"
        // The lesson's header and guide stand above it for the eye; a reader, whom every
        // lesson leaves here, is told them by the editor: which lesson, and what to do.
        Accessible.role: Accessible.EditableText
        Accessible.multiLine: true
        Accessible.name: root.practice.spokenTitle
        Accessible.description: root.practice.spokenInstructions
        // Qt's text area writes its placeholder (none here) over the description when a
        // screen reader connects: the lesson's instructions are put back.
        Accessible.onDescriptionChanged: {
            if (Accessible.description !== root.practice.spokenInstructions)
                Accessible.description = Qt.binding(() => root.practice.spokenInstructions)
        }
        // Tab moves on as in a form instead of typing a tab: the lesson's text has no use
        // for one, and the keyboard must not get stuck here.
        Keys.onTabPressed: area.nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
        Keys.onBacktabPressed: area.nextItemInFocusChain(false).forceActiveFocus(Qt.TabFocusReason)
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        selectByMouse: true
        padding: 0
        background: null
        font.family: Kit.roundedFamily
        font.pixelSize: 14
        color: Tokens.primaryInk
        selectionColor: Tokens.withOpacity(Tokens.accent, 0.3)
        selectedTextColor: Tokens.primaryInk
        onTextChanged: {
            if (text !== root.practice.text)
                root.practice.text = text
        }
    }

    Connections {
        target: root.practice
        function onTextChanged() {
            if (area.text !== root.practice.text)
                area.text = root.practice.text
        }
        function onFocusRequestChanged() { root.takeFocusRequest() }
    }

    Component.onCompleted: {
        area.text = practice.text
        takeFocusRequest()
    }
}
