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
    // What a screen reader reads a button as that stands for a choice (a radio button, a
    // check box) and whether it is the chosen one. Set these, not Accessible.role and
    // .checked: Qt's buttons write their own role and check state over those when a
    // screen reader connects, and the handlers below put these back.
    property int accessibleRole: Accessible.Button
    property bool accessibleCheckable: false
    property bool accessibleChecked: false

    // An arrow that moves the choice here does what a click does, unless the click also
    // closes what holds the choice (a picker's chip): then it says `chosenByArrow` instead.
    property bool arrowChoosesByClick: true
    signal chosenByArrow()

    function activate() {
        if (!root.enabled)
            return
        if (root.checkable)
            root.toggle()
        root.clicked()
    }

    focusPolicy: Qt.StrongFocus
    Keys.onShortcutOverride: (event) => { event.accepted = event.key === Qt.Key_Return || event.key === Qt.Key_Enter }
    // In a group of exclusive choices the arrows move the keyboard and the choice, as on every
    // desktop, and stop at the group's ends; the page scrolls only to show the new choice.
    Keys.onPressed: (event) => {
        if (root.accessibleRole !== Accessible.RadioButton || (event.modifiers & ~Qt.KeypadModifier) !== Qt.NoModifier)
            return
        // Space picks a choice; on the one already chosen it changes nothing.
        if (event.key === Qt.Key_Space && root.accessibleChecked) {
            event.accepted = true
            return
        }
        const forward = event.key === Qt.Key_Down || event.key === Qt.Key_Right
        if (!forward && event.key !== Qt.Key_Up && event.key !== Qt.Key_Left)
            return
        const next = Kit.adjacentChoice(root, forward)
        if (!next)
            return
        event.accepted = true
        if (next === root)
            return
        next.forceActiveFocus(Qt.TabFocusReason)
        if (next.arrowChoosesByClick)
            next.activate()
        else
            next.chosenByArrow()
    }
    Keys.onReturnPressed: root.activate()
    Keys.onEnterPressed: root.activate()
    Accessible.name: root.text
    Accessible.onPressAction: root.activate()
    Accessible.role: root.accessibleRole
    Accessible.checkable: root.accessibleCheckable
    Accessible.checked: root.accessibleChecked
    Accessible.onRoleChanged: {
        if (Accessible.role !== root.accessibleRole)
            Accessible.role = Qt.binding(() => root.accessibleRole)
    }
    Accessible.onCheckableChanged: {
        if (Accessible.checkable !== root.accessibleCheckable)
            Accessible.checkable = Qt.binding(() => root.accessibleCheckable)
    }
    Accessible.onCheckedChanged: {
        if (Accessible.checked !== root.accessibleChecked)
            Accessible.checked = Qt.binding(() => root.accessibleChecked)
    }

    // A group of radio buttons is one Tab stop, on the chosen one.
    onAccessibleCheckedChanged: Kit.arrangeChoiceTabStop(root)
    onAccessibleRoleChanged: Kit.arrangeChoiceTabStop(root)
    onVisibleChanged: Kit.arrangeChoiceTabStop(root)
    onEnabledChanged: Kit.arrangeChoiceTabStop(root)
    onParentChanged: Kit.arrangeChoiceTabStop(root)
    Component.onCompleted: Kit.arrangeChoiceTabStop(root)

    KitFocusRing { controlRadius: root.focusRadius }
}
