import QtQuick 2.15
import QtQuick.Controls 2.15

// The firmware page in normal mode: up to date, or the offer to update, which first switches
// the device to bootloader mode.
Rectangle {
    id: page
    implicitWidth: 780
    implicitHeight: 570
    color: "#040b1b"

    property bool isCosNeedUpdate: parent ? !!parent.isCosNeedUpdate : false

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
            text: myModel.getText("FirmwareUpdate")
            font.family: "Arial"
            font.pixelSize: 20
            font.bold: true
            color: "#ececea"
        }
    }

    Column {
        objectName: "latestView"
        visible: !page.isCosNeedUpdate
        anchors.centerIn: parent
        anchors.verticalCenterOffset: header.height / 2
        spacing: 16
        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            source: "img/bg_cos_latest.png"
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: myModel.getText("VmBlue3")
            font.family: "Arial"
            font.pixelSize: 18
            color: "#ececea"
        }
        Text {
            objectName: "cosVersionLine"
            anchors.horizontalCenter: parent.horizontalCenter
            text: myModel.getText("CurrentCosVer") + myModel.getCosVersionForUI()
            font.family: "Arial"
            font.pixelSize: 13
            color: "#3b6a98"
        }
    }

    Item {
        objectName: "updateView"
        visible: page.isCosNeedUpdate
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.bottom: parent.bottom

        Rectangle {
            id: upperHalf
            anchors.left: parent.left
            anchors.right: parent.right
            height: parent.height / 2
            color: page.color
            CustomBorder {
                commonBorder: false
                lBorderwidth: -30
                rBorderwidth: -30
                tBorderwidth: 0
                bBorderwidth: 1
                borderColor: "#193251"
            }
            Image {
                id: releaseNote
                anchors.left: parent.left
                anchors.leftMargin: 50
                anchors.verticalCenter: parent.verticalCenter
                source: "img/icon_release_note.png"
            }
            Column {
                anchors.left: releaseNote.right
                anchors.leftMargin: 36
                anchors.right: parent.right
                anchors.rightMargin: 40
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                Text {
                    width: parent.width
                    text: "New firmware release is now available for your Quorvix."
                    wrapMode: Text.Wrap
                    font.family: "Arial"
                    font.pixelSize: 16
                    color: "#ececea"
                }
                Text {
                    width: parent.width
                    text: "It's recommended to update your Quorvix device for new features and full security."
                    wrapMode: Text.Wrap
                    font.family: "Arial"
                    font.pixelSize: 13
                    color: "#ececea"
                }
                LinkButton {
                    objectName: "releaseNotesLink"
                    text: myModel.getText("FirmwareUpdateLog")
                    font.pixelSize: 13
                    address: releaseNotesHost + "/updatelog/FW-laster.html"
                }
            }
        }

        Item {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: upperHalf.bottom
            anchors.bottom: parent.bottom
            Image {
                id: mnemonic
                anchors.left: parent.left
                anchors.leftMargin: 52
                anchors.top: parent.top
                anchors.topMargin: 30
                source: "img/icon_confirm_mnemonic.png"
            }
            Column {
                anchors.left: mnemonic.right
                anchors.leftMargin: 38
                anchors.right: parent.right
                anchors.rightMargin: 40
                anchors.top: mnemonic.top
                spacing: 14
                Text {
                    width: parent.width
                    text: "Please confirm that you have the mnemonic/recovery phrase for your Quorvix device. Your device data may be erased during the firmware update process.   "
                    wrapMode: Text.Wrap
                    font.family: "Arial"
                    font.pixelSize: 13
                    color: "#ececea"
                }
                CheckBox {
                    id: confirmBox
                    objectName: "confirmBox"
                    checked: false
                    leftPadding: 0
                    text: myModel.getText("OkReturn")
                    indicator: Image {
                        x: confirmBox.leftPadding
                        anchors.verticalCenter: parent.verticalCenter
                        source: confirmBox.checked ? "img/btn_checked_true.png" : "img/btn_checked_false.png"
                    }
                    contentItem: Text {
                        leftPadding: confirmBox.indicator.width + 10
                        text: confirmBox.text
                        font.family: "Arial"
                        font.pixelSize: 13
                        color: "#ececea"
                        verticalAlignment: Text.AlignVCenter
                    }
                    FocusMark {}
                }
                InstallButton {
                    objectName: "okButton"
                    width: 120
                    text: myModel.getText("OK")
                    usable: confirmBox.checked
                    enabled: usable
                    color: usable ? "#0066ff" : "#6b6f79"
                    onActivated: {
                        myModel.convertScriptThread(true)
                        popupHost.openGlobalTips()
                    }
                }
            }
        }
    }
}
