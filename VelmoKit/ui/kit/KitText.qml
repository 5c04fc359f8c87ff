import QtQuick
import Velmo.Ui
import Velmo.Ui.Kit

// Text as the kit sets it: shown verbatim (never as markup), at a size in pixels, in the
// rounded face unless asked otherwise, in the primary ink at an opacity that increased
// contrast makes stronger. A faint opacity is raised to what reads on the window (4.5:1);
// text under 11 px, whose strokes are too thin to spare any, is drawn in the full ink.
// A screen reader reads it as static text; words a reader must be told as they appear go
// through an Announcement inside it.
Text {
    property real size: 13
    property bool rounded: true
    property real inkOpacity: 1

    font.family: rounded ? Kit.roundedFamily : Qt.application.font.family
    font.pixelSize: size
    textFormat: Text.PlainText
    Accessible.role: Accessible.StaticText
    // Read as words: emphasis marks are not read out, and a lone symbol is no object.
    Accessible.name: Kit.spokenText(text, textFormat === Text.MarkdownText)
    Accessible.ignored: Accessible.name === ""
    readonly property real readableOpacity: { Tokens.primaryInk; return Tokens.readableTextOpacity(size < 11 ? 1 : inkOpacity) }
    color: Tokens.withOpacity(Tokens.primaryInk, Kit.increasedContrast ? Kit.inkOpacity(readableOpacity) : readableOpacity)
}
