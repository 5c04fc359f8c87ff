import QtQuick
import Velmo.Ui
import Velmo.Ui.Kit

Rectangle {
    width: 720
    height: column.height + 48
    SystemPalette { id: systemPalette }
    color: systemPalette.window

    Column {
        id: column
        x: 24
        y: 24
        spacing: 16

        Row {
            spacing: 10
            VelmoPrimaryButton { text: "Continue"; isDefaultAction: true }
            VelmoPrimaryButton { text: "Small"; controlSize: Kit.Small }
            VelmoPrimaryButton { text: "Large"; controlSize: Kit.Large }
            VelmoPrimaryButton { text: "Disabled"; enabled: false }
            VelmoPrimaryButton { text: "Gold"; tint: Tokens.gold }
        }
        Row {
            spacing: 10
            VelmoSecondaryButton { text: "Not now" }
            VelmoSecondaryButton { text: "Small"; controlSize: Kit.Small; Accessible.description: "Secondary" }
            VelmoSecondaryButton { text: "Disabled"; enabled: false; Accessible.description: "Secondary" }
            VelmoSubtleButton { text: "Edit" }
            VelmoSubtleButton { text: "Danger"; tint: Tokens.danger }
            VelmoSubtleButton { text: "Clear fill"; fill: "transparent" }
        }
        Rectangle {
            width: sheet.width
            height: sheet.height
            radius: 12
            color: "transparent"
            border.color: Tokens.hairline
            SheetChrome {
                id: sheet
                width: 480
                minHeight: 320
                eyebrow: "Hotkey"
                title: "Change the hotkey"
                subtitle: "Pick the key you hold to speak."
                Rectangle { width: parent.width; height: 60; radius: 8; color: Tokens.subtleFill }
                footer: [ VelmoSecondaryButton { text: "Cancel" }, VelmoPrimaryButton { text: "Done"; isDefaultAction: true } ]
            }
        }
        Rectangle {
            width: plainSheet.width
            height: plainSheet.height
            radius: 12
            color: "transparent"
            border.color: Tokens.hairline
            SheetChrome {
                id: plainSheet
                width: 360
                title: "Title alone"
                Text { text: "Short content"; color: Tokens.primaryInk }
                footer: [ VelmoPrimaryButton { text: "OK" } ]
            }
        }
    }
}
