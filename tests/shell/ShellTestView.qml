// Stands in for a window's real view in the shell's window tests: a root with what the
// shell's windows rely on, the signals they pass on and the sign-in service they hand in.
import QtQuick

Rectangle {
    property QtObject signInService: null

    signal tutorialActivated()
    signal finished()
    signal signedIn()

    color: "#f4f4f4"
}
