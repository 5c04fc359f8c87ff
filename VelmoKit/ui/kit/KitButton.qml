import QtQuick
import QtQuick.Templates as T
import Velmo.Ui
import Velmo.Ui.Kit

// The behaviour every clickable thing of the windows shares, whatever it looks like: Tab
// reaches it and shows the focus ring; Space, Return and a screen reader's Press do what
// a click does. Return goes to the focused button before a window's
// default button. The look is the caller's; an icon-only button names itself through
// Accessible.name.
T.AbstractButton {
    id: root

    // The corner radius of what the caller draws, for the ring to follow.
    property real focusRadius: 8

    function activate() {
        if (!root.enabled)
            return
        if (root.checkable)
            root.toggle()
        root.clicked()
    }

    focusPolicy: Qt.StrongFocus
    Keys.onShortcutOverride: (event) => { event.accepted = event.key === Qt.Key_Return || event.key === Qt.Key_Enter }
    Keys.onReturnPressed: root.activate()
    Keys.onEnterPressed: root.activate()
    Accessible.name: root.text
    Accessible.onPressAction: root.activate()

    KitFocusRing { controlRadius: root.focusRadius }
}
