import QtQuick 2.15
import QtQuick.Controls 2.15

// An underlined link in the links' blue that opens `address` in the system's web browser.
AbstractButton {
    id: link
    property string address: ""

    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    contentItem: Text {
        text: link.text
        font.family: "Arial"
        font.pixelSize: link.font.pixelSize
        font.underline: true
        color: "#0281fe"
    }
    onClicked: Qt.openUrlExternally(address)
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
    FocusMark {}
    ReturnPresses {}
}
