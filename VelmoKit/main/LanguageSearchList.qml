import QtQuick
import QtQuick.Controls
import Velmo.Ui
import Velmo.Ui.Kit

// A search field over a scrolling list of languages, each row followed by an indented rule
// except the last. `rows`: the matching languages as the model gives them. The list's
// height is `listHeight` unless the item is given a height: then the list takes whatever
// the field leaves.
Item {
    id: root

    property string searchText
    property var rows: []
    property real listHeight: 260
    // How a reader reads the rows: check boxes, or radio buttons when one language is picked.
    property int rowRole: Accessible.CheckBox
    readonly property real spacing: 8
    // The least height that still shows three whole rows, enough to see it is a list.
    readonly property real rowHeight: rowRepeater.count > 0 && rowRepeater.itemAt(0) ? rowRepeater.itemAt(0).height : 41
    readonly property real minimumHeight: search.height + spacing + 8 + 3 * rowHeight

    signal searchEdited(string text)
    signal picked(string id)

    implicitHeight: search.height + spacing + listHeight

    Rectangle {
        id: search
        width: root.width
        height: searchRow.height + 12
        radius: 8
        KitFocusRing { control: field; shown: field.activeFocus; x: -(gap + lineWidth); y: x; width: parent.width - 2 * x; height: parent.height - 2 * x; controlRadius: 8 }
        color: Tokens.withOpacity(Tokens.hairline, 0.4)
        Row {
            id: searchRow
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            SymbolIcon { anchors.verticalCenter: parent.verticalCenter; symbol: "magnifyingglass"; size: 12; color: Tokens.secondaryInk }
            Item {
                anchors.verticalCenter: parent.verticalCenter
                width: root.width - 20 - 18
                height: field.implicitHeight
                TextInput {
                    id: field
                    objectName: "searchField"
                    activeFocusOnTab: true
                    Accessible.role: Accessible.EditableText
                    Accessible.name: qsTrId("onboarding.language.picker.search")
                    width: parent.width
                    text: root.searchText
                    font.family: Kit.roundedFamily
                    font.pixelSize: 13
                    color: Tokens.primaryInk
                    clip: true
                    selectByMouse: true
                    onTextEdited: root.searchEdited(text)
                }
                KitText {
                    visible: field.text === ""
                    anchors.verticalCenter: parent.verticalCenter
                    //% "Search"
                    text: qsTrId("search")
                    color: Tokens.placeholderText
                }
            }
        }
    }

    ScrollView {
        id: scroller
        objectName: "languageList"
        y: search.height + root.spacing
        width: root.width
        height: root.height - y
        contentWidth: availableWidth
        ScrollBar.vertical.policy: ScrollBar.AlwaysOn
        FocusScroller { flickable: scroller.contentItem }
        background: Rectangle { radius: 8; color: Tokens.withOpacity(Tokens.hairline, 0.4) }

        Column {
            width: scroller.availableWidth - 8
            topPadding: 4
            bottomPadding: 4
            KeyedRepeater {
                id: rowRepeater
                rows: root.rows
                delegate: Column {
                    id: entry
                    required property var modelData
                    required property int index
                    width: parent.width
                    LanguageChoiceRow {
                        width: parent.width
                        accessibleRole: root.rowRole
                        // The same language may stand among the chips above the list.
                        //% "All languages"
                        Accessible.description: qsTrId("settings.language.allLanguages")
                        choice: entry.modelData
                        onClicked: root.picked(entry.modelData.id)
                    }
                    Rectangle {
                        visible: entry.index < root.rows.length - 1
                        x: 12
                        width: parent.width - 12
                        height: 1
                        color: Tokens.hairline
                    }
                }
            }
        }
    }
}
