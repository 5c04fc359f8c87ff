import QtQuick
import Velmo.Ui
import Velmo.Ui.Kit

Rectangle {
    width: 720
    height: column.height + 48
    SystemPalette { id: systemPalette }
    color: systemPalette.window

    readonly property var tones: [Tokens.Neutral, Tokens.Success, Tokens.Warning, Tokens.Error, Tokens.Info, Tokens.Premium, Tokens.Custom]
    readonly property var toneNames: ["Neutral", "Success", "Warning", "Error", "Info", "Premium", "Custom"]

    Column {
        id: column
        x: 24
        y: 24
        width: parent.width - 48
        spacing: 14

        Row {
            spacing: 8
            Repeater {
                model: 7
                StatusBadge { required property int index; title: toneNames[index]; tone: tones[index]; customColor: "#806a4cff" }
            }
        }
        Row {
            spacing: 8
            Repeater {
                model: 7
                StatusBadge { required property int index; title: toneNames[index]; tone: tones[index]; customColor: "#806a4cff"; prominent: true; systemImage: index === 1 ? "checkmark.circle.fill" : "" }
            }
        }
        Row {
            spacing: 12
            Repeater {
                model: 7
                IconBubble { required property int index; systemName: "sparkles"; tone: tones[index]; customColor: "#6a4cff"; size: 36; iconSize: 16 }
            }
        }
        StatusRow { width: parent.width; icon: "mic.fill"; title: "Microphone"; subtitle: "Built-in microphone"; tone: Tokens.Success; trailing: "Allowed"; trailingTone: Tokens.Success }
        StatusRow { width: parent.width; icon: "cursorarrow.click"; title: "Accessibility"; subtitle: "Needed to read the selection and paste"; tone: Tokens.Warning; trailing: "Off"; actionTitle: "Open Settings"; hasAction: true }
        StatusRow { width: parent.width; icon: "lock.fill"; title: "Title without action handler"; trailing: "Plain value"; actionTitle: "Hidden" }
        Repeater {
            model: 7
            NoticeBanner { required property int index; width: column.width; tone: tones[index]; customColor: "#6a4cff"; message: toneNames[index] + " notice with the tone's own icon." }
        }
        NoticeBanner {
            width: column.width
            tone: Tokens.Warning
            message: "A long notice wraps onto further lines and the banner grows with it, while the action stays at the right end, centred on the banner's height, however many lines the message takes."
            actionTitle: "Try again"
            hasAction: true
        }
        NoticeBanner { width: column.width; tone: Tokens.Info; icon: "globe"; message: "A banner with its own icon." }
    }
}
