import QtQuick 2.15
import QtQuick.Controls 2.15

// The pages' push button; Install is its plainest use. A button that is not `usable` still
// shows its tool tip on hover but ignores presses, and takes no keys: Tab passes it by.
Button {
    id: button
    property color color: "#01bf91"
    property bool usable: true
    // False while the button lies off the view.
    property bool takesKeys: true
    property string tipText: ""
    signal activated()

    text: myModel.getText("Install")
    implicitWidth: Math.max(86, label.implicitWidth + 24)
    implicitHeight: 30
    hoverEnabled: true
    focusPolicy: usable && takesKeys ? Qt.StrongFocus : Qt.NoFocus
    onClicked: if (usable) activated()

    readonly property bool isTipShown: ToolTip.visible
    ToolTip.visible: hovered && tipText !== ""
    ToolTip.text: tipText
    ToolTip.delay: 300

    contentItem: Text {
        id: label
        text: button.text
        font.family: "Arial"
        font.pixelSize: 13
        color: "#ffffff"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: 4
        color: button.color
        opacity: button.usable && button.down ? 0.8 : 1.0
    }
    FocusMark {}
    ReturnPresses {}
}
