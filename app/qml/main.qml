import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15
import Quorvix.Screen 1.0

ApplicationWindow {
    id: mainWindow
    width: 980
    height: 600
    // The screens are drawn for this size only.
    minimumWidth: 980
    maximumWidth: 980
    minimumHeight: 600
    maximumHeight: 600
    visible: true
    flags: Qt.Window | Qt.FramelessWindowHint

    property bool isInsert: false
    property bool isMoreKeyNow: false
    property bool isVerifySuccessNow: false
    property bool isBootLoaderState: false
    property bool isDeviceSwitching: false
    // The program's busy state, followed from the start, so that a main screen made while it is
    // up (by the verification, whose busy state lasts into the rows) shows the overlay at once.
    property bool isBusyNow: false
    // The user log of this run, newest line first. The window keeps it, not the main screen, so a
    // line told while the start screen shows (a device gone in the middle of an operation) is in
    // the log view once the main screen is back.
    property UserLog logLines: UserLog {}

    // The main screen while one verified device is present, and throughout a mode switch.
    readonly property bool showsMainScreen: isDeviceSwitching
                                            || (isVerifySuccessNow && isInsert && !isMoreKeyNow)

    Loader {
        id: mainLoader
        objectName: "mainLoader"
        anchors.fill: parent
        // The shown screen has the keys.
        focus: true
        property bool isBootLoader: mainWindow.isBootLoaderState
        property bool isCosNeedUpdate: false
        property bool isBlueTootNeedUpdate: false
        property bool isDeviceSwitching: mainWindow.isDeviceSwitching
        property bool isInsert: mainWindow.isInsert
        property bool isMoreKey: mainWindow.isMoreKeyNow
        property bool isBusy: mainWindow.isBusyNow
        property UserLog logLines: mainWindow.logLines
        source: mainWindow.showsMainScreen ? "MainUI.qml" : "NoneKey.qml"
    }

    // A close, from the desktop or a quit button, is refused while an operation runs, whichever
    // screen shows (the start screen shows during a verification, or once a second device comes
    // during an install): the program must not end in the middle of it.
    onClosing: {
        if (mainWindow.isBusyNow)
            close.accepted = false
    }

    Component.onCompleted: {
        x = (Screen.width - width) / 2
        y = (Screen.height - height) / 2
        watchTimer.start()
    }

    // Device watching starts once the window is up, so a device already plugged in is found then.
    Timer {
        id: watchTimer
        interval: 1000
        repeat: false
        onTriggered: {
            mainWindow.raise()
            if (Qt.platform.os === "windows")
                cvorKey.isKeyInsertThread()
            else
                cvorKey.monitorThread()
        }
    }

    Connections {
        target: cvorKey
        function onChangeIsInsert(isInsertKey, isMoreKey) {
            // A repeated announcement of the same devices must not start a second verification.
            if (isInsertKey === mainWindow.isInsert && isMoreKey === mainWindow.isMoreKeyNow)
                return
            mainWindow.isInsert = isInsertKey
            mainWindow.isMoreKeyNow = isMoreKey
            if (isInsertKey && !isMoreKey)
                myModel.verifyDeviceThread()
            else
                mainWindow.isVerifySuccessNow = false
        }
        function onChangeBusy(isRunning) { mainWindow.isBusyNow = isRunning }
        function onChangeLogText(msg) { mainWindow.logLines.tell(msg) }
        function onChangeIsSwitching(isSwitching) {
            if (mainWindow.isDeviceSwitching !== isSwitching)
                mainWindow.isDeviceSwitching = isSwitching
        }
        function onChangedIsBootLoaderState(isBootLoader) {
            if (mainWindow.isBootLoaderState !== isBootLoader)
                mainWindow.isBootLoaderState = isBootLoader
        }
    }

    Connections {
        target: myModel
        function onChangedIsVerifySuccess(isVerifySuccess, errcode) {
            mainWindow.isVerifySuccessNow = isVerifySuccess
            if (mainWindow.isInsert && !mainWindow.isMoreKeyNow && isVerifySuccess
                    && !mainWindow.isBootLoaderState)
                myModel.processDataThread()
        }
        function onIsCosNeedUpdateSignal(isCosNeedUpdate) {
            mainLoader.isCosNeedUpdate = isCosNeedUpdate
        }
        function onIsBlueToothNeedUpdateSignal(isBlueToothNeedUpdate) {
            mainLoader.isBlueTootNeedUpdate = isBlueToothNeedUpdate
        }
    }
}
