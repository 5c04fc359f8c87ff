import QtQuick
import QtQuick.Controls
import Velmo.Ui
import Velmo.Ui.Kit
import Velmo.Onboarding

// The practice editor: a plain, borderless text area the pipeline pastes into like any
// other application's field. The lesson's text replaces the editor's only when the two
// differ, so typing keeps the cursor, the selection and undo; each new focus request
// from the lesson focuses the editor once, after the current update.
Item {
    id: root

    required property OnboardingPractice practice
    // Whether the editor has the keyboard, for the card around it to show the focus ring.
    readonly property bool editing: field.item !== null && field.item.area.activeFocus
    // The last focus request acted on; 0 never focuses.
    property int lastFocusRequest: 0

    function takeFocusRequest() {
        if (practice.focusRequest === lastFocusRequest)
            return
        lastFocusRequest = practice.focusRequest
        Qt.callLater(function() {
            if (field.item && root.Window.window)
                field.item.area.forceActiveFocus()
        })
    }

    // A lesson that comes while the keyboard is elsewhere gets an editor of its own, a new
    // object to a reader: the keyboard coming to it is then news to Orca even when Orca
    // missed it leaving (it drops a focus that a newer one follows closely), where it would
    // take the renamed editor for the one it never left and say nothing. With the keyboard
    // on it, the editor stays, and the lesson is told by the step.
    Loader {
        id: field
        anchors.fill: parent
        sourceComponent: editorView
    }
    Connections {
        target: root.practice
        function onLessonChanged() {
            if (root.editing)
                return
            field.active = false
            field.active = true
        }
        function onFocusRequestChanged() { root.takeFocusRequest() }
    }

    Component {
        id: editorView
        ScrollView {
            readonly property TextArea area: area
            padding: 0

            TextArea {
                id: area
                objectName: "practiceEditor"
                // The lesson's header and guide stand above it for the eye; a reader, whom
                // every lesson leaves here, is told them by the editor: which lesson, and
                // what to do.
                Accessible.role: Accessible.EditableText
                Accessible.multiLine: true
                Accessible.name: root.practice.spokenTitle
                Accessible.description: root.practice.spokenInstructions
                // Qt's text area writes its placeholder (none here) over the description
                // when a screen reader connects: the lesson's instructions are put back.
                Accessible.onDescriptionChanged: {
                    if (Accessible.description !== root.practice.spokenInstructions)
                        Accessible.description = Qt.binding(() => root.practice.spokenInstructions)
                }
                // Tab moves on as in a form instead of typing a tab: the lesson's text has
                // no use for one, and the keyboard must not get stuck here.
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
                Component.onCompleted: area.text = root.practice.text
                onTextChanged: {
                    if (text !== root.practice.text)
                        root.practice.text = text
                }

                Connections {
                    target: root.practice
                    function onTextChanged() {
                        if (area.text !== root.practice.text)
                            area.text = root.practice.text
                    }
                }
            }
        }
    }

    Component.onCompleted: takeFocusRequest()
}
