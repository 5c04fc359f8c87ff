import QtQuick
import Velmo.Ui.Kit

// Tells a screen reader `text` as it appears and each time it changes: an alert the eye does
// not see, named before it shows, so a reader hears the words at the moment it is told and
// never an empty alert named a moment later. Changes that come together (the words and
// whether they alert) are told once, as they stand after them. Place it inside what draws
// the text (it takes no room): it shows and hides with it.
Item {
    id: root

    property string text
    // When false, nothing is told (a notice that only informs).
    property bool active: true

    function announce() {
        const spoken = root.active ? Kit.spokenText(root.text) : ""
        root.visible = false
        // Hidden, it keeps its last words: a reader that reads them a moment after the
        // alert showed still finds them.
        if (spoken === "")
            return
        root.Accessible.name = spoken
        root.visible = true
    }

    visible: false
    Accessible.role: Accessible.AlertMessage
    onTextChanged: pending.restart()
    onActiveChanged: pending.restart()
    Component.onCompleted: announce()

    // Once the changes of this turn are in; it goes with the item, so nothing is told for
    // an item that went meanwhile.
    Timer {
        id: pending
        interval: 0
        onTriggered: root.announce()
    }
}
