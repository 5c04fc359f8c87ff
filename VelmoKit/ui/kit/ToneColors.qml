import QtQuick
import Velmo.Ui

// The colour and fill of a status tone. Both are read again when the desktop's appearance
// changes, since the neutral tone is drawn in the ink colour.
QtObject {
    property int tone: Tokens.Neutral
    property color customColor

    readonly property color color: { Tokens.primaryInk; return Tokens.toneColor(tone, customColor) }
    readonly property color fill: { Tokens.primaryInk; return Tokens.toneFill(tone, customColor) }
    // Text in the tone: its colour made readable on the window and on its fill.
    readonly property color text: { Tokens.primaryInk; return Tokens.textInk(color) }
    // A symbol in the tone: its colour, made to stand out (3:1) where it would not.
    readonly property color icon: { Tokens.primaryInk; return Tokens.iconInk(color) }
}
