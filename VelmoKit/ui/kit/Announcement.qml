import QtQuick
import Velmo.Ui.Kit

// Tells a screen reader `text` as it comes with what shows it and each time it changes: a
// notification the eye does not see, named before it shows, so a reader hears the words at
// the moment it is told and never an empty one named a moment later. Orca speaks an object
// that appears only for a notification (an alert that shows is silent there), and a name
// change only on what has the keyboard: new words are told by showing it again. Changes
// that come together (the words, whether they alert, whether what holds it shows) are told
// once, as they stand after them. Words that came while what holds them was hidden are told
// once it shows; words already told, or there before it was ever shown (a sheet's standing
// answer), are not told again when it shows: an alert is for what just happened. Place it
// inside what draws the text (it takes no room): it shows and hides with it.
Item {
    id: root

    property string text
    // When false, nothing is told (a notice that only informs).
    property bool active: true
    // When false, words it is made with are not told: a view made again over a result the
    // user already heard (a step gone back to) shows it, and that is no news.
    property bool tellsWhenMade: true

    // What draws the text is in view (a hidden step, sheet or card hides it too).
    readonly property bool held: parent !== null && parent.visible

    // Whether the words are news no reader has been told.
    property bool fresh: false

    function announce() {
        const spoken = root.active && root.held && root.fresh ? Kit.spokenText(root.text) : ""
        root.visible = false
        if (root.held)
            root.fresh = false
        // Hidden, it keeps its last words: a reader that reads them a moment after the
        // alert showed still finds them.
        if (spoken === "")
            return
        root.Accessible.name = spoken
        root.visible = true
    }

    visible: false
    Accessible.role: Accessible.Notification
    onTextChanged: {
        root.fresh = true
        pending.restart()
    }
    onActiveChanged: {
        root.fresh = true
        pending.restart()
    }
    // Hidden with what holds it at once: an alert left showing under a hidden item would
    // show again, stale, when that item is destroyed (a destroyed item lets go of its
    // children, which then count as shown). Told again only once it is back in view.
    onHeldChanged: {
        if (!held)
            root.visible = false
        pending.restart()
    }
    // Made in view with its words (a step, a banner that came with them), it tells them.
    Component.onCompleted: {
        root.fresh = root.held && root.tellsWhenMade
        pending.restart()
    }

    // Once the changes of this turn are in; it goes with the item, so nothing is told for
    // an item that went meanwhile (a view being torn down).
    Timer {
        id: pending
        interval: 0
        onTriggered: root.announce()
    }
}
