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
        width: parent.width - 48
        spacing: 22

        SetupHeader {
            width: parent.width
            eyebrow: "Step 2 of 5"
            systemImage: "mic.fill"
            title: "Let Velmo hear you"
            subtitle: "Velmo listens only while you hold your hotkey. Nothing is recorded before you press it or after you let go."
            maxSubtitleWidth: 420
        }
        SetupHeader {
            width: parent.width
            titleStyle: SetupHeader.Utility
            title: "Utility title, no eyebrow, no icon, no subtitle"
        }
        AppPageHeader {
            width: parent.width
            eyebrow: "Settings"
            title: "Hotkey and microphone"
            subtitle: "Choose the key you hold to speak and the microphone Velmo listens to. The subtitle of a page header wraps onto further lines instead of being cut."
            trailing: Component { StatusBadge { title: "Ready"; tone: Tokens.Success; systemImage: "checkmark.circle.fill" } }
        }
        ZenDivider { width: parent.width; color: Tokens.primaryInk }
        CardView {
            width: parent.width
            padding: 20
            SectionLabel { title: "Recording"; icon: "waveform"; subtitle: "How Velmo listens"; tone: Tokens.Info }
            PreferenceRow {
                width: parent.width
                icon: "keyboard"
                title: "Hotkey"
                subtitle: "Hold to speak, release to write"
                trailing: Component { HotkeySummary { mode: 0 } }
            }
            PreferenceRow {
                width: parent.width
                icon: "globe"
                title: "Output languages"
                subtitle: "A very long explanation that is cut to one line because a preference row keeps its height whatever the text says"
                tone: Tokens.Premium
                trailing: Component { LanguageCycleSummary { languages: [{ id: "en", shortLabel: "EN", name: "English" }, { id: "ja", shortLabel: "JA", name: "Japanese" }] } }
            }
        }
        CardView {
            width: parent.width
            padding: 0
            Rectangle { width: 120; height: 24; color: Tokens.accentWash; objectName: "flush" }
        }
        ZenDivider { width: 0; color: Tokens.accent }
    }
}
