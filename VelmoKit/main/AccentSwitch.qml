import QtQuick
import QtQuick.Templates as T
import Velmo.Ui
import Velmo.Ui.Kit

// The pages' small on/off switch, with no label of its own: an accent track when on, a neutral one
// when off, and a white knob that slides.
T.Switch {
    id: root

    implicitWidth: 32
    implicitHeight: 18
    padding: 0

    indicator: Rectangle {
        width: root.width
        height: root.height
        radius: height / 2
        color: root.checked ? Tokens.accent : Tokens.withOpacity(Tokens.primaryInk, 0.12)
        // Off, the track's outline is what shows the switch is there.
        border.width: root.checked ? 0 : 1
        border.color: Tokens.controlOutline
        Behavior on color { ColorAnimation { duration: 200; easing.type: Easing.InOutQuad } }

        Rectangle {
            width: parent.height - 4
            height: width
            radius: width / 2
            y: 2
            x: root.checked ? parent.width - width - 2 : 2
            color: "white"
            border.width: 0.5
            border.color: Tokens.withOpacity(Tokens.primaryInk, 0.12)
            Behavior on x { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
        }
    }
    contentItem: Item { }

    // Named by its caller (it has no label of its own). Tab reaches it; Space (the
    // template's own), Return and a screen reader's Toggle or Press flip it as a click does.
    function flip() {
        if (!root.enabled)
            return
        root.toggle()
        root.toggled()
    }
    focusPolicy: Qt.StrongFocus
    Keys.onShortcutOverride: (event) => { event.accepted = event.key === Qt.Key_Return || event.key === Qt.Key_Enter }
    Keys.onReturnPressed: root.flip()
    Keys.onEnterPressed: root.flip()
    Accessible.onToggleAction: root.flip()
    Accessible.onPressAction: root.flip()

    KitFocusRing { controlRadius: root.height / 2 }
}
