import QtQuick
import Velmo.Ui.Kit

// Tells a reader how a save goes: "Saving…" as it starts, "Saved" as it ends well (a
// failure is told by the banner that shows it). Place it in what stays when the save ends:
// a sheet that closes, or a step that moves on, with it would take the words along.
Announcement {
    id: root

    property bool saving: false
    // Asked as the save ends, when the model holds its outcome.
    property var failed: function() { return false }

    onSavingChanged: {
        if (saving) {
            //% "Saving…"
            text = qsTrId("profile.saving")
            return
        }
        text = ""
        if (!failed())
            //% "Saved"
            text = qsTrId("profile.saved")
    }
}
