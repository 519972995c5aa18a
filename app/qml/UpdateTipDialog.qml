import QtQuick 2.15
import QtQuick.Controls 2.15

// Tells of a newer firmware or Bluetooth version; OK asks the model to close it.
Popup {
    id: tip

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 470
    height: 230
    modal: true
    focus: true
    Overlay.modal: Rectangle { color: "#99040b1b" }
    closePolicy: Popup.NoAutoClose
    background: Rectangle { radius: 8; color: "white" }

    // One control: Escape does what it does, as in every dialog with only OK.
    DialogKeys {
        popup: tip
        controls: [tipOk]
        okButton: tipOk
        cancelButton: tipOk
    }

    onOpened: {
        firmwareLine.text = ""
        bluetoothLine.text = ""
        var cosVersion = myModel.getCosVersionForServer()
        if (cosVersion !== "")
            firmwareLine.text = myModel.getText("StartUpdateTip02") + cosVersion
        var blueToothVersion = myModel.getBlueToothVersionForServer()
        if (blueToothVersion !== "")
            bluetoothLine.text = myModel.getText("StartUpdateTip03") + blueToothVersion
    }

    Column {
        anchors.fill: parent
        anchors.margins: 14
        spacing: 10

        Text {
            text: myModel.getText("StartUpdateTip01")
            color: "#333333"
            font.family: "Arial"
            font.pixelSize: 16
            font.bold: true
        }
        Text {
            id: firmwareLine
            objectName: "firmwareLine"
            color: "#0281fe"
            font.family: "Arial"
            font.pixelSize: 14
        }
        Text {
            id: bluetoothLine
            objectName: "bluetoothLine"
            color: "#0281fe"
            font.family: "Arial"
            font.pixelSize: 14
        }
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            text: myModel.getText("StartUpdateTip04")
            color: "#333333"
            font.family: "Arial"
            font.pixelSize: 14
        }
    }

    Button {
        id: tipOk
        objectName: "okButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        width: 96
        height: 36
        text: myModel.getText("OK")
        onClicked: myModel.closeTipUpdate()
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
