import QtQuick
import Velmo.Ui.Kit

// A Repeater over rows a view model hands over whole, each known by its "id" (KeyedRows):
// a row that stays keeps its delegate, so a control the user toggles keeps the keyboard;
// a control that goes with the keyboard on it hands it, before it goes, to the one that
// takes its place (else the one before it), not to the panel around.
Repeater {
    id: root

    property var rows: []

    model: KeyedRows { rows: root.rows }
    onItemRemoved: (index, item) => Kit.handFocusOn(item, root.itemAt(index) ?? root.itemAt(index - 1))
}
