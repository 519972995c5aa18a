import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15
import Quorvix.Screen 1.0

// Start screen: asks for the device, tells that it is being verified, and shows a failed
// verification with its code.
Item {
    id: noneKey
    width: 980
    height: 600

    // The devices present, as the window counts them: a screen made after a second device came
    // tells so from its first frame.
    readonly property bool isInsertNow: parent ? !!parent.isInsert : false
    readonly property bool isMoreKeyNow: parent ? !!parent.isMoreKey : false
    // The window's busy state: while an operation runs the screen says so, as the window then
    // refuses to close.
    readonly property bool isBusyNow: parent ? !!parent.isBusy : false
    property bool isVerifyingNow: false
    property bool isVerifySuccessNow: false
    // What the verification of the one device present told; a change of the devices clears it.
    property string verificationTip: myModel.getText("BeforInsertTip")
    property string failureCode: ""

    readonly property string red: "#e42424"
    // Fixed in the screen: the catalogue's copy of it is not used here.
    readonly property string authenticationFailureText:
        "<font color=\"" + red + "\">Authentication failed!</font>"
        + " Attention please, your device may be produced <br>"
        + "by an\n<font color=\"" + red + "\">illegal</font>"
        + " manufacturer. <br>"
        + "For the safety of your assets,please DO NOT use this \ndevice and <br>"
        + "report it to " + supportEmail + "."

    function failureText(errcode) {
        switch (errcode) {
        case "000001":
            return myModel.getText("ConnectionFailed")
        case "000203":
        case "000204":
        case "000299":
        case "000801":
        case "000802":
        case "000803":
            return authenticationFailureText
        case "000804":
        case "000805":
            // The device could not be opened or read: the model's text gives the system's reason.
            return myModel.getDeviceFailureText()
        default:
            return myModel.getText("OtherError")
        }
    }

    function showVerification(text, code) {
        verificationTip = text
        failureCode = code
    }

    onIsInsertNowChanged: showVerification(myModel.getText("BeforInsertTip"), "")
    onIsMoreKeyNowChanged: showVerification(myModel.getText("BeforInsertTip"), "")

    Image {
        anchors.fill: parent
        source: "img/bg_start.png"
    }

    WindowDragArea {
        anchors.fill: parent
    }

    Row {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 12
        spacing: 14

        PictureButton {
            objectName: "minButton"
            width: 15
            height: 15
            picture: "img/btn_min_white.png"
            pressedPicture: "img/btn_min_down.png"
            onClicked: noneKey.Window.window.showMinimized()
        }
        PictureButton {
            objectName: "quitButton"
            width: 15
            height: 15
            picture: "img/btn_quit_white.png"
            pressedPicture: "img/btn_quit_down.png"
            // As a close from the desktop, which the window refuses while an operation runs
            // (the start screen shows during one); once closed, the program ends.
            onClicked: noneKey.Window.window.close()
        }
    }

    // Picture, error row and text all lie on the bright disc of the background (centre 490, 280,
    // radius 170); the picture stays put whatever the text.
    Column {
        id: centreColumn
        anchors.horizontalCenter: parent.horizontalCenter
        y: 125
        spacing: 10

        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            source: "img/start_normal.png"
        }

        Row {
            id: errorRow
            objectName: "errorRow"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: noneKey.isInsertNow && !noneKey.isMoreKeyNow && noneKey.failureCode !== ""
            spacing: 8

            Text {
                text: myModel.getText("ErrorCode")
                color: "#ececea"
                font.family: "Arial"
                font.pixelSize: 16
            }
            Text {
                id: errorCode
                objectName: "errorCode"
                text: noneKey.failureCode
                color: noneKey.red
                font.family: "Arial"
                font.pixelSize: 16
                font.bold: true
            }
        }

        BusyIndicator {
            objectName: "busyIndicator"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: noneKey.isBusyNow
            running: visible
        }
    }

    Text {
        id: tipText
        objectName: "tipText"
        anchors.top: centreColumn.bottom
        anchors.topMargin: 12
        anchors.horizontalCenter: parent.horizontalCenter
        width: 290
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        textFormat: Text.StyledText
        text: noneKey.isMoreKeyNow ? myModel.getText("MoreOne")
                                   : noneKey.isInsertNow ? noneKey.verificationTip
                                                         : myModel.getText("BeforInsertTip")
        color: "white"
        font.family: "Arial"
        font.pixelSize: 13
        lineHeight: 1.2
    }

    Connections {
        target: myModel
        function onChangedIsverifying(isVerifying) {
            noneKey.isVerifyingNow = isVerifying
            if (isVerifying && !noneKey.isMoreKeyNow)
                noneKey.showVerification(myModel.getText("VerifyDevic"), "")
        }
        function onChangedIsVerifySuccess(isVerifySuccess, errcode) {
            noneKey.isVerifySuccessNow = isVerifySuccess
            if (noneKey.isMoreKeyNow || !noneKey.isInsertNow)
                return
            if (!isVerifySuccess)
                noneKey.showVerification(noneKey.failureText(errcode), errcode)
            else
                noneKey.showVerification(myModel.getText("AuthenticationSuccess"), "")
        }
    }
}
