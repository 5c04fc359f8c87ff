import QtQuick
import Velmo.Ui
import Velmo.Ui.Kit

// An inline notice on its tone's wash: an icon (the tone's own unless one is given), a
// message that wraps and grows the banner, and an optional action at the right end.
Rectangle {
    id: root

    property string message
    property string icon
    property int tone: Tokens.Info
    property color customColor
    property string actionTitle
    property bool hasAction: false
    // Whether a screen reader is told the message as it appears: a warning or an error is,
    // a notice that only informs is not, unless the caller says so.
    property bool announces: Kit.noticeBannerAlerts(tone)

    signal actionTriggered()

    readonly property color toneColor: colors.color
    property ToneColors colors: ToneColors { tone: root.tone; customColor: root.customColor }
    readonly property string shownIcon: icon !== "" ? icon : Kit.noticeBannerIcon(tone)

    implicitWidth: 420
    implicitHeight: Math.max(messageText.height, action.visible ? action.height : 0, 12) + 28
    radius: 8
    color: colors.fill

    SymbolIcon {
        id: leadingIcon
        objectName: "bannerIcon"
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        symbol: root.shownIcon
        size: 12
        color: root.colors.icon
    }
    KitText {
        id: messageText
        objectName: "message"
        anchors.left: leadingIcon.right
        anchors.leftMargin: 8
        anchors.right: action.visible ? action.left : parent.right
        anchors.rightMargin: action.visible ? 8 : 14
        anchors.verticalCenter: parent.verticalCenter
        text: root.message
        wrapMode: Text.WordWrap
        inkOpacity: 0.8
        // Read once: by the announcement while it alerts, else as text.
        Accessible.ignored: announcement.visible || Accessible.name === ""
        Announcement {
            id: announcement
            objectName: "announcement"
            anchors.fill: parent
            text: root.message
            active: root.announces
        }
    }
    SubtleActionButton {
        id: action
        objectName: "actionButton"
        visible: Kit.showsActionButton(root.actionTitle, root.hasAction)
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        text: root.actionTitle
        tint: root.colors.text
        fill: "transparent"
        horizontalPadding: 0
        verticalPadding: 0
        onClicked: root.actionTriggered()
    }
}
