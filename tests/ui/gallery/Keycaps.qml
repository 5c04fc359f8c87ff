import QtQuick
import Velmo.Ui
import Velmo.Ui.Kit

Rectangle {
    width: 760
    height: column.height + 48
    SystemPalette { id: systemPalette }
    color: systemPalette.window

    Column {
        id: column
        x: 24
        y: 24
        spacing: 18

        Row {
            spacing: 16
            Repeater { model: 6; HotkeySummary { required property int index; mode: index } }
        }
        Row {
            spacing: 14
            PhysicalKeycap { label: "Space" }
            PhysicalKeycap { label: "⇧"; caption: "SHIFT"; keyWidth: 74 }
            PhysicalKeycap { label: "fn"; systemImage: "globe"; caption: "not drawn" }
            PhysicalKeycap { label: "Ctrl"; cornerLabel: "R" }
            PhysicalKeycap { label: "Pressed"; isPressed: true; keyWidth: 90 }
            PhysicalKeycap { label: "B"; isBreathing: true }
            PhysicalKeycap { label: "C"; isBreathing: true; isPressed: true }
        }
        Row {
            spacing: 14
            PhysicalKeycap { label: "Space"; size: Kit.Compact }
            PhysicalKeycap { label: "⇧"; caption: "shift"; size: Kit.Compact }
            PhysicalKeycap { label: "fn"; systemImage: "globe"; size: Kit.Compact }
            PhysicalKeycap { label: "Alt"; cornerLabel: "R"; size: Kit.Compact; isPressed: true }
        }
        Repeater {
            model: 6
            Row {
                required property int index
                spacing: 30
                PhysicalKeycapGroup { mode: index; size: Kit.Full }
                PhysicalKeycapGroup { mode: index; size: Kit.Compact; anchors.verticalCenter: parent.verticalCenter }
            }
        }
        ShortcutRow { keys: ["Shift"]; description: "Switch the output language while you speak" }
        ShortcutRow { keys: ["Esc"]; description: "Cancel the recording" }
        ShortcutRow { keys: ["Ctrl", "Space"]; description: "Space is 104 wide, other keys automatic" }
        ShortcutRow { keys: ["space"]; description: "Lower-case space is an ordinary key" }
        Row {
            spacing: 20
            LanguageCycleSummary { languages: [] }
            LanguageCycleSummary { languages: [{ id: "en", shortLabel: "EN", name: "English" }, { id: "zh-Hans", shortLabel: "简中", name: "Simplified Chinese" }, { id: "j", shortLabel: "J", name: "J" }] }
            LanguageCycleSummary { languages: [{ id: "en", shortLabel: "EN", name: "English" }, { id: "fr", shortLabel: "FR", name: "French" }, { id: "de", shortLabel: "DE", name: "German" }, { id: "ja", shortLabel: "JA", name: "Japanese" }, { id: "ko", shortLabel: "KO", name: "Korean" }] }
        }
        Rectangle {
            width: 300
            height: chips.height
            color: "transparent"
            border.color: Tokens.hairline
            ChipDiraLayout {
                id: chips
                width: 300
                spacing: 8
                runSpacing: 8
                alignment: Qt.AlignLeft
                Repeater {
                    model: ["English", "Français", "Deutsch", "日本語", "Español", "Português do Brasil", "한국어", "Italiano"]
                    Rectangle {
                        required property string modelData
                        implicitWidth: chipText.implicitWidth + 24
                        implicitHeight: 28
                        radius: 14
                        color: Tokens.withOpacity(Tokens.accent, 0.1)
                        KitText { id: chipText; anchors.centerIn: parent; text: modelData; color: Tokens.accentText }
                    }
                }
            }
        }
    }
}
