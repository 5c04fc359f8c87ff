import QtQuick
import Velmo.Ui
import Velmo.Ui.Kit

// The ring that shows which control the keyboard is on: a line in the accent just outside
// the control's edge, following its corners, in the accent's readable ink so it stands out
// on dark surfaces too. Under increased contrast it is wider and drawn
// in the primary ink, so it stands out on any fill. Keyboard focus only: a click does not
// show it. Focus the window comes back to counts as the keyboard's: the control it lands on,
// often chosen before the window was shown, is where the next key goes.
Rectangle {
    id: ring

    // The control it surrounds; its parent unless told otherwise.
    property Item control: parent
    // The control's own corner radius, which the ring follows at its distance.
    property real controlRadius: 8
    // Controls that are not Qt Quick Controls (no visualFocus) follow active focus.
    property bool shown: control ? (control.visualFocus !== undefined ? control.visualFocus || (control.activeFocus && control.focusReason === Qt.ActiveWindowFocusReason)
                                                                      : control.activeFocus)
                                 : false

    // Every window with a control the keyboard reaches keeps the keyboard on one when the
    // control it is on goes away.
    readonly property bool keepsFocus: Window.window !== null && Kit.keepFocus(Window.window)

    readonly property real gap: 2
    readonly property real lineWidth: Kit.increasedContrast ? 3 : 2

    objectName: "focusRing"
    visible: shown && control.visible
    x: -(gap + lineWidth)
    y: -(gap + lineWidth)
    width: (control ? control.width : 0) + 2 * (gap + lineWidth)
    height: (control ? control.height : 0) + 2 * (gap + lineWidth)
    z: 1000
    radius: controlRadius > 0 ? controlRadius + gap + lineWidth : 0
    color: "transparent"
    border.width: lineWidth
    border.color: Kit.increasedContrast ? Tokens.primaryInk : Tokens.accentText
}
