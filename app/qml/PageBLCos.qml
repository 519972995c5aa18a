import QtQuick 2.15
import QtQuick.Controls 2.15

// The firmware page in bootloader mode: switch back to normal mode, or update the firmware.
Rectangle {
    id: page
    implicitWidth: 780
    implicitHeight: 570
    color: "#040b1b"

    // The update pages' progress: hidden until the update starts.
    component UpdateProgress: Column {
        id: area
        property real value: 0
        // Whole percent, cut rather than rounded, so 0.999 is not shown as done.
        readonly property string percentText: (value * 100).toFixed(2).split(".")[0] + "%"
        visible: false
        spacing: 8
        Text {
            text: myModel.getText("Updating")
            font.family: "Arial"
            font.pixelSize: 13
            color: "#ececea"
        }
        Row {
            spacing: 12
            ProgressBar {
                id: bar
                anchors.verticalCenter: parent.verticalCenter
                width: area.width - 52
                from: 0
                to: 1
                value: area.value
                background: Rectangle {
                    implicitHeight: 4
                    radius: 2
                    color: "#6b6f79"
                }
                contentItem: Item {
                    implicitHeight: 4
                    Rectangle {
                        width: bar.visualPosition * parent.width
                        height: parent.height
                        radius: 2
                        color: "#0281fe"
                    }
                }
            }
            Text {
                objectName: "updatePercentText"
                width: 40
                text: area.percentText
                font.family: "Arial"
                font.pixelSize: 13
                color: "#ececea"
            }
        }
    }

    // Its result popup's Log button, for the main screen's log view.
    signal clickLogBtn()

    MainUI {
        id: popupHost
        visible: false
        isPopupHostOnly: true
        onClickLogBtn: page.clickLogBtn()
    }

    property bool isSwitchBackUsable: false
    Component.onCompleted: isSwitchBackUsable = cvorKey.getBootLoaderCurrentState() === "2000"

    Connections {
        target: cvorKey
        function onChangeCosUpdateProgress(fPorgress) { progressArea.value = fPorgress }
        function onCosUpdateFailedSignal() { myModel.showBitMapUpdateFailedThread() }
        function onIsOperatorSuccess(isSuccess) { popupHost.openGlobalMessageBox(isSuccess) }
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
            text: "Bootloader"
            font.family: "Arial"
            font.pixelSize: 20
            font.bold: true
            color: "#ececea"
        }
    }

    Image {
        id: logo
        anchors.top: header.bottom
        anchors.topMargin: 24
        anchors.horizontalCenter: parent.horizontalCenter
        source: "img/bootloader_logo.png"
    }
    Text {
        id: intro
        anchors.top: logo.bottom
        anchors.topMargin: 14
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - 120
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: "Your Quorvix device is in bootloader mode. Please keep your connection until your Quorvix completes the firmware update and switches back to normal mode."
        font.family: "Arial"
        font.pixelSize: 13
        color: "#ececea"
    }

    Column {
        anchors.top: intro.bottom
        anchors.topMargin: 18
        anchors.left: parent.left
        anchors.right: parent.right
        // Room for the separator under the first row.
        spacing: 1

        Rectangle {
            objectName: "switchBackRow"
            width: parent.width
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
                id: switchIcon
                anchors.left: parent.left
                anchors.leftMargin: 40
                anchors.verticalCenter: parent.verticalCenter
                source: "img/icon_switch_back.png"
            }
            Text {
                anchors.left: switchIcon.right
                anchors.leftMargin: 18
                anchors.right: switchBack.left
                anchors.rightMargin: 18
                anchors.verticalCenter: parent.verticalCenter
                wrapMode: Text.Wrap
                text: "I don't want to update my Quorvix right now. Switch my Quorvix device back to normal mode."
                font.family: "Arial"
                font.pixelSize: 13
                color: "#ececea"
            }
            InstallButton {
                id: switchBack
                objectName: "switchBackButton"
                anchors.right: parent.right
                anchors.rightMargin: 40
                anchors.verticalCenter: parent.verticalCenter
                width: 130
                text: myModel.getText("BlCos4")
                usable: page.isSwitchBackUsable
                color: usable ? "#0066ff" : "#6b6f79"
                tipText: usable ? "" : "The previous firmware is corrupted, please update your Quorvix."
                onActivated: myModel.convertScriptThread(false)
            }
        }

        Rectangle {
            objectName: "startUpdateRow"
            width: parent.width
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
                text: "I want to update my Quorvix now."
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
                color: "#0066ff"
                onActivated: {
                    myModel.showBitMapPrepareToUpdate()
                    myModel.cosUpdateScriptThread()
                    progressArea.visible = true
                }
            }
        }
    }

    UpdateProgress {
        id: progressArea
        objectName: "progressArea"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - 80
    }
}
