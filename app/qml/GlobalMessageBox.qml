import QtQuick 2.15
import QtQuick.Controls 2.15

// Result of a mode switch or firmware update: the failure view, or the recovery of the
// applets with its progress. No close control: it goes with the page that opened it. The
// failure view's Log button asks for the log view, which tells the cause, over it.
Popup {
    id: box

    property bool isSuccess: false

    signal clickLogBtn()

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 440
    height: 260
    modal: true
    focus: true
    // The failure view leaves the window's top strip, with its minimise and quit buttons, out of
    // its cover: presses there reach the screen (whose busy overlay takes them while an operation
    // runs), so a failure that only an unplug would end does not hold the window.
    Overlay.modal: Rectangle {
        y: box.isSuccess ? 0 : 40
        color: "#99040b1b"
    }
    closePolicy: Popup.NoAutoClose
    padding: 0
    background: Rectangle { radius: 8; color: "white" }

    // The recovery has no control: the keys stay in it and do nothing.
    DialogKeys {
        popup: box
        controls: box.isSuccess ? [] : [logButton]
    }

    Connections {
        target: cvorKey
        function onChangeProgress(fPorgress) {
            // Complete or failed runs keep the last arc; the next applet starts a new one.
            if (fPorgress >= 1 || fPorgress < 0)
                return
            progressArc.arcEnd = 360 * fPorgress
            percentText.text = parseInt((fPorgress * 100).toFixed(2)) + "%"
        }
    }

    Connections {
        target: myModel
        // A new applet's arc starts at nothing, not at the last one's end.
        function onRecoveringAppName(recoveringAppName) {
            nameLine.text = recoveringAppName
            progressArc.arcEnd = 0
            percentText.text = "0%"
        }
    }

    Item {
        id: failureView
        objectName: "failureView"
        anchors.fill: parent
        visible: !box.isSuccess

        Image {
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            source: "img/bg_global_popup.png"
        }

        Rectangle {
            id: failureMark
            anchors.horizontalCenter: parent.horizontalCenter
            y: 30
            width: 56
            height: 56
            radius: 28
            color: "#e42424"

            Text {
                anchors.centerIn: parent
                text: "\u2718"
                color: "white"
                font.family: "Arial"
                font.pixelSize: 28
            }
        }

        Text {
            objectName: "failureText"
            anchors.top: failureMark.bottom
            anchors.topMargin: 20
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width - 60
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "Failed to enter Bootloader mode or you have cancelled the firmware update process on your Quorvix device. Please connect your Quorvix device and try again."
            color: "#333333"
            font.family: "Arial"
            font.pixelSize: 13
            lineHeight: 1.2
        }

        InstallButton {
            id: logButton
            objectName: "logButton"
            // Beside the picture at the bottom right.
            anchors.left: parent.left
            anchors.leftMargin: 30
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            text: myModel.getText("Log")
            color: "#0281fe"
            onActivated: box.clickLogBtn()
        }
    }

    Item {
        id: successView
        objectName: "successView"
        anchors.fill: parent
        visible: box.isSuccess

        CircleProgressBar {
            id: progressArc
            objectName: "progressArc"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 30
            size: 80
            colorCircle: "#19BE6B"

            Text {
                id: percentText
                objectName: "percentText"
                anchors.centerIn: parent
                text: "0%"
                color: "#19BE6B"
                font.family: "Arial"
                font.pixelSize: 18
                font.bold: true
            }
        }

        Text {
            id: nameLine
            objectName: "nameLine"
            anchors.top: progressArc.bottom
            anchors.topMargin: 14
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Waiting..."
            color: "green"
            font.family: "Arial"
            font.pixelSize: 14
        }

        Text {
            anchors.top: nameLine.bottom
            anchors.topMargin: 14
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width - 60
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "Recovering the applications. Please DO NOT disconnect your Quorvix device."
            color: "#333333"
            font.family: "Arial"
            font.pixelSize: 13
        }
    }
}
