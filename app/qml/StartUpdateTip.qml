import QtQuick 2.15
import QtQuick.Controls 2.15

// Asks the user to confirm the Bluetooth update on the device; closed only by its page.
Popup {
    id: tip

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 460
    height: 340
    modal: true
    focus: true
    Overlay.modal: Rectangle { color: "#99040b1b" }
    closePolicy: Popup.NoAutoClose
    background: Rectangle { radius: 8; color: "white" }

    // No control: the keys stay in it and do nothing.
    DialogKeys { popup: tip }

    Column {
        anchors.fill: parent
        anchors.margins: 14
        spacing: 14

        Text {
            text: myModel.getText("StartUpdate")
            color: "#333333"
            font.family: "Arial"
            font.pixelSize: 18
            font.bold: true
        }
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            text: myModel.getText("StartUpdateTip1") + "\n"
            color: "#333333"
            font.family: "Arial"
            font.pixelSize: 14
        }
        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            source: "img/bluetooth_first.png"
        }
    }
}
