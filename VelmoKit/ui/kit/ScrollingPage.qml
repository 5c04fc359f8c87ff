import QtQuick
import QtQuick.Controls
import Velmo.Ui.Kit

// A page or step that scrolls when its content is taller than it: by the wheel, by the
// scrolling keys from anywhere in its window but a popup, and to the control the keyboard
// goes to. Its content is one item as wide as `availableWidth`.
ScrollView {
    id: root

    // A bar at the side while the content does not fit, where nothing else says there is more.
    property bool showsScrollBar: false

    contentWidth: availableWidth
    ScrollBar.vertical.policy: showsScrollBar ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

    // Scrolls just far enough to show `item` whole: what answers the user as it appears.
    function showWhole(item) { scroller.show(item) }

    FocusScroller {
        id: scroller
        flickable: root.contentItem
        keysFrom: root.Window.contentItem
    }
}
