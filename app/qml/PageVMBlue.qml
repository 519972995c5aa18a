import QtQuick 2.15

// The Bluetooth page when no Bluetooth update is offered: the current version only.
Rectangle {
    id: page
    implicitWidth: 780
    implicitHeight: 570
    color: "#040b1b"

    MainUI {
        id: popupHost
        visible: false
        isPopupHostOnly: true
    }

    Connections {
        target: cvorKey
        function onUserCancelSignal() { popupHost.closeGlobalTips() }
        function onIsOperatorSuccess(isSuccess) {
            popupHost.closeGlobalTips()
            myModel.switchingEnumThread()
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

    Column {
        anchors.centerIn: parent
        anchors.verticalCenterOffset: header.height / 2
        spacing: 16
        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            source: "img/bg_cos_latest.png"
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: myModel.getText("VmBlue1")
            font.family: "Arial"
            font.pixelSize: 18
            color: "#ececea"
        }
        Text {
            objectName: "blueToothVersionLine"
            anchors.horizontalCenter: parent.horizontalCenter
            text: myModel.getText("VmBlue2") + myModel.getBlueToothVersionForUI()
            font.family: "Arial"
            font.pixelSize: 13
            color: "#3b6a98"
        }
    }
}
