import QtQuick
import QtQuick.Controls
import Velmo.Ui
import Velmo.Ui.Kit

// A text field as the kit draws it (the frame is the caller's background): the hint of an
// empty field in a readable ink in either appearance, and while the field has the
// keyboard, its caret and the focus ring around `focusFrame`, the field itself unless the
// caller frames it from outside.
TextField {
    id: root

    property Item focusFrame: root
    // The frame's corner radius, for the ring to follow.
    property real focusRadius: 8

    color: Tokens.primaryInk
    placeholderTextColor: Tokens.placeholderText
    selectByMouse: true
    // The hint is usually the field's name too: Qt would have a reader say it twice, as the
    // description as well.
    Accessible.onDescriptionChanged: {
        if (Accessible.description !== "" && Accessible.description === Accessible.name)
            Accessible.description = ""
    }
    // Focus given before the window was active leaves the caret hidden.
    onActiveFocusChanged: if (activeFocus) cursorVisible = true

    KitFocusRing {
        parent: root.focusFrame
        control: root.focusFrame
        controlRadius: root.focusRadius
        shown: root.activeFocus
    }
}
