import QtQuick
import Velmo.Ui
import Velmo.Ui.Kit

Rectangle {
    width: 640
    height: column.height + 48
    SystemPalette { id: systemPalette }
    color: systemPalette.window

    Column {
        id: column
        x: 24
        y: 24
        width: parent.width - 48
        spacing: 8

        Repeater {
            model: 6
            OnboardingHotkeyPresetRow {
                required property int index
                width: column.width
                mode: index
                selectedMode: 3
                isBreathingWhenSelected: true
            }
        }
        Item { width: 1; height: 8 }
        PermissionRow {
            width: column.width
            title: "Microphone"
            subtitle: "To hear what you say while you hold the hotkey."
            systemImage: "mic.fill"
            granted: true
            buttonTitle: "Allow"
            hasAction: true
        }
        PermissionRow {
            width: column.width
            title: "Accessibility"
            subtitle: "To read the selected text and paste where your cursor is."
            systemImage: "cursorarrow.click"
            buttonTitle: "Open Settings"
            hasAction: true
        }
        PermissionRow {
            width: column.width
            title: "Waiting without an action"
            subtitle: "A subtitle of three or more lines is cut after the second line, so the row keeps a steady height whatever the caller passes in this place, however long it goes on and on."
            systemImage: "lock.fill"
            buttonTitle: "Not shown"
        }
    }
}
