import QtQuick 2.15
import QtQuick.Controls 2.15

// Shown from the switch's OK until the device answers; closed only by its page.
Popup {
    id: tips

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 560
    height: 500
    modal: true
    focus: true
    Overlay.modal: Rectangle { color: "#99040b1b" }
    closePolicy: Popup.NoAutoClose
    background: Rectangle { radius: 8; color: "white" }

    // No control: the keys stay in it and do nothing.
    DialogKeys { popup: tips }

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
            text: "Your Quorvix device would switch to the BOOTLOADER mode after confirming on it."
            color: "#333333"
            font.family: "Arial"
            font.pixelSize: 14
        }
        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            source: "img/bg_global_tips.png"
        }
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            text: "Note: All cryptocurrency applications on your Quorvix will be deleted and recoveried. Please keep your connection until your Quorvix switches back to normal mode."
            color: "#e42424"
            font.family: "Arial"
            font.pixelSize: 13
        }
    }
}
