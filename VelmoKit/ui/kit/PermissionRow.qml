import QtQuick
import Velmo.Ui
import Velmo.Ui.Kit

// One permission the app needs: what it is for and whether it is granted. Granted shows a
// check mark and a pill; missing shows the request button when the caller offers one
// (`hasAction`, answered through `requested`). Only the button takes clicks.
Rectangle {
    id: root

    property string title
    property string subtitle
    property string systemImage
    property bool granted: false
    property string buttonTitle
    property bool hasAction: false

    signal requested()

    readonly property int rowState: Kit.permissionState(granted, hasAction)

    // A screen reader reads the permission with its state; the button says whose it is.
    Accessible.role: Accessible.Grouping
    Accessible.name: root.title
    Accessible.description: root.granted ? Kit.grantedText : Kit.notGrantedText

    implicitWidth: 520
    implicitHeight: Math.max(texts.implicitHeight, trailing.height, 24) + 28
    radius: 12
    color: granted ? Tokens.withOpacity(Tokens.success, 0.045) : Tokens.withOpacity(Tokens.primaryInk, 0.025)
    border.width: Kit.strokeWidth(0.7)
    border.color: granted ? Tokens.withOpacity(Tokens.success, 0.16)
                          : Tokens.withOpacity(Tokens.primaryInk, Kit.increasedContrast ? 0.2 : 0.055)

    Item {
        id: iconFrame
        x: 20
        width: 24
        height: 24
        anchors.verticalCenter: parent.verticalCenter
        SymbolIcon {
            objectName: "permissionIcon"
            anchors.centerIn: parent
            symbol: root.granted ? "checkmark.circle.fill" : root.systemImage
            size: 18
            color: { Tokens.primaryInk; return Tokens.iconInk(Tokens.accent) }
        }
    }
    Column {
        id: texts
        anchors.left: iconFrame.right
        anchors.leftMargin: 14
        anchors.right: trailing.left
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        KitText {
            width: parent.width
            text: root.title
            size: 14
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }
        KitText {
            objectName: "permissionSubtitle"
            width: parent.width
            text: root.subtitle
            size: 13
            inkOpacity: 0.55
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
    Item {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        width: pill.visible ? pill.width : (requestButton.visible ? requestButton.width : 0)
        height: pill.visible ? pill.height : (requestButton.visible ? requestButton.height : 0)

        Rectangle {
            id: pill
            objectName: "grantedPill"
            visible: root.rowState === Kit.PermissionGranted
            implicitWidth: pillText.implicitWidth + 20
            implicitHeight: pillText.implicitHeight + 10
            radius: height / 2
            color: Tokens.withOpacity(Tokens.success, 0.08)
            KitText {
                id: pillText
                anchors.centerIn: parent
                text: Kit.grantedText
                size: 13
                font.weight: Font.Medium
                color: Tokens.accentText
            }
        }
        VelmoPrimaryButton {
            id: requestButton
            objectName: "requestButton"
            visible: root.rowState === Kit.PermissionRequestable
            controlSize: Kit.Small
            tint: Tokens.accent
            text: root.buttonTitle
            Accessible.description: root.title
            onClicked: root.requested()
            // Granted, the button goes; the keyboard moves on to the next control instead of
            // staying with it out of sight. Once the grant's other changes are in: when it
            // moves the view on, the keyboard goes there and stops on nothing on the way.
            onVisibleChanged: if (!visible && activeFocus) Qt.callLater(moveOn)
            function moveOn() {
                const next = !visible && activeFocus ? nextItemInFocusChain(true) : null
                if (next)
                    next.forceActiveFocus(Qt.TabFocusReason)
            }
        }
    }
}
