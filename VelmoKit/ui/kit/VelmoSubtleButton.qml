import QtQuick

// An inline, text-like button: the subtle style with its standard insets.
SubtleActionButton {
    horizontalPadding: 14
    verticalPadding: 6
    cornerRadius: 8
}
