import QtQuick 2.15

// The Bluetooth page while a Bluetooth update is offered.
Rectangle {
    id: page
    implicitWidth: 780
    implicitHeight: 570
    color: "#040b1b"

    // The pairing tip, given by BlueToothManager.qml; closing it ends the update.
    property var repairTip: null

    MainUI {
        id: popupHost
        visible: false
        isPopupHostOnly: true
    }

    Connections {
        target: cvorKey
        function onOkIsClick() { popupHost.closeBluetoothFirst() }
        function onChangeBlueToothUpdateProgress(fPorgress) { progressArea.value = fPorgress }
        function onBlueToothUpdateFailedSignal() { myModel.showBitMapUpdateFailedThread() }
        function onIsOperatorSuccess(isSuccess) {
            // checkBluetooth may replace this page; the tip belongs to the manager and stays.
            myModel.checkBluetooth()
            if (isSuccess && page.repairTip)
                page.repairTip.open()
            else
                myModel.blueToothFinishThread()
        }
    }

    Rectangle {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        height: 60
        color: "#091528"
        Text {
            anchors.left: parent.left
            anchors.leftMargin: 30
            anchors.verticalCenter: parent.verticalCenter
            text: myModel.getText("Bluetooth")
            font.family: "Arial"
            font.pixelSize: 20
            font.bold: true
            color: "#ececea"
        }
    }

    Image {
        id: logo
        anchors.top: header.bottom
        anchors.topMargin: 28
        anchors.horizontalCenter: parent.horizontalCenter
        source: "img/bluetooth_logo.png"
    }
    Column {
        id: notes
        anchors.top: logo.bottom
        anchors.topMargin: 16
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 6
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 6
            Text {
                text: myModel.getText("PageBlue1")
                font.family: "Arial"
                font.pixelSize: 14
                color: "#ececea"
            }
            LinkButton {
                objectName: "releaseNotesLink"
                text: myModel.getText("PageBlue2")
                font.pixelSize: 14
                address: releaseNotesHost + "/updatelog/BLE-laster.html"
            }
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: myModel.getText("PageBlue3")
            font.family: "Arial"
            font.pixelSize: 13
            color: "#3b6a98"
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: myModel.getText("PageBlue4")
            font.family: "Arial"
            font.pixelSize: 13
            color: "#3b6a98"
        }
    }

    Rectangle {
        id: updateRow
        objectName: "updateRow"
        anchors.top: notes.bottom
        anchors.topMargin: 24
        anchors.left: parent.left
        anchors.right: parent.right
        height: 64
        color: page.color
        CustomBorder {
            objectName: "separator"
            commonBorder: false
            lBorderwidth: -30
            rBorderwidth: -30
            tBorderwidth: 0
            bBorderwidth: 1
            borderColor: "#193251"
        }
        Image {
            id: startIcon
            anchors.left: parent.left
            anchors.leftMargin: 40
            anchors.verticalCenter: parent.verticalCenter
            source: "img/icon_start_update.png"
        }
        Text {
            anchors.left: startIcon.right
            anchors.leftMargin: 18
            anchors.verticalCenter: parent.verticalCenter
            text: myModel.getText("BlCos5")
            font.family: "Arial"
            font.pixelSize: 13
            color: "#ececea"
        }
        InstallButton {
            objectName: "startUpdateButton"
            anchors.right: parent.right
            anchors.rightMargin: 40
            anchors.verticalCenter: parent.verticalCenter
            width: 130
            text: myModel.getText("StartUpdate11")
            tipText: text
            color: "#0066ff"
            onActivated: {
                myModel.toothUpdateScriptThread()
                progressArea.visible = true
                popupHost.openBluetoothFirst()
            }
        }
    }

    Text {
        objectName: "serverVersionLine"
        anchors.top: updateRow.bottom
        anchors.topMargin: 14
        anchors.left: parent.left
        anchors.leftMargin: 40
        text: myModel.getText("PageBlue5") + myModel.getBlueToothVersionForServer()
        font.family: "Arial"
        font.pixelSize: 13
        color: "#3b6a98"
    }

    PageBLCos.UpdateProgress {
        id: progressArea
        objectName: "progressArea"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - 80
    }
}
