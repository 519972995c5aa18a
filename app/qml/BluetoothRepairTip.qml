import QtQuick 2.15
import QtQuick.Controls 2.15

// After a Bluetooth update: the phone must pair again. OK or Escape closes it; its page decides
// what closing does.
Popup {
    id: tip

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 420
    height: 220
    modal: true
    focus: true
    Overlay.modal: Rectangle { color: "#99040b1b" }
    // Escape is its OK, below.
    closePolicy: Popup.NoAutoClose
    background: Rectangle { radius: 8; color: "white" }

    // The finished update opens it while the busy state may still be on: the busy overlay
    // leaves it the keys.
    contentItem: Item {
        readonly property bool answeredWhileBusy: true

        DialogKeys {
            popup: tip
            controls: [tipOk]
            okButton: tipOk
            cancelButton: tipOk
        }

        Text {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 10
            wrapMode: Text.Wrap
            text: myModel.getText("BluetoothUpdateSuccessTip")
            color: "#333333"
            font.family: "Arial"
            font.pixelSize: 14
            lineHeight: 1.2
        }

        Button {
            id: tipOk
            objectName: "okButton"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            width: 96
            height: 36
            text: myModel.getText("OK")
            onClicked: tip.close()
            background: Rectangle { radius: 4; color: parent.down ? "#0066ff" : "#0281fe" }
            contentItem: Text {
                text: parent.text
                color: "white"
                font.family: "Arial"
                font.pixelSize: 14
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            FocusMark {}
        }
    }
}
