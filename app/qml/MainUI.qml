import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15
import Quorvix.Screen 1.0

// Main screen: navigation, the page of the chosen entry, busy overlay, log view, update tip,
// and the popups that the firmware and Bluetooth pages open. Those pages hold an invisible
// instance as their popup host with isPopupHostOnly set: it loads no page and follows no signal,
// so only the visible main screen drives pages.
Rectangle {
    id: mainUI
    objectName: "mainUI"
    width: 980
    height: 600
    color: "#091528"

    property bool isPopupHostOnly: false

    property bool isBootLoaderState: parent ? !!parent.isBootLoader : false
    property bool isCosNeedUpdateState: parent ? !!parent.isCosNeedUpdate : false
    property bool isBlueToothNeedUpdateState: parent ? !!parent.isBlueTootNeedUpdate : false
    property bool isDeviceSwitchingState: parent ? !!parent.isDeviceSwitching : false
    // The recovery popup opened for applets put back at a verification, not by a firmware road.
    property bool isRecoveringAtVerification: false

    property int myCurrentValue: 0
    // As the window knew it when the screen was made; each changeBusy after that.
    property bool isBusy: parent ? !!parent.isBusy : false
    // The window's user log; a popup host shows none.
    readonly property UserLog logLines: parent && parent.logLines !== undefined ? parent.logLines : null
    // The file of the page in the page area, empty while none is loaded.
    property string currentPage: ""
    readonly property bool cosVersionUsable: myModel.getCosVersionForInt()

    readonly property var pageFiles: ["PageAppList.qml", "PageCosManager.qml", "BlueToothManager.qml"]

    // The result popup's Log button: a popup host hands it to its page, and so on to the shown
    // screen, whose log view opens.
    signal clickLogBtn()
    signal openGlobalMessageBox(bool isFlag)
    signal openBlueToothMessageBox(bool isFlag)
    signal openGlobalTips()
    signal closeGlobalTips()
    signal openBluetoothFirst()
    signal closeBluetoothFirst()

    onClickLogBtn: {
        if (!isPopupHostOnly)
            logView.open()
    }
    onOpenGlobalMessageBox: {
        globalMessageBox.isSuccess = isFlag
        globalMessageBox.open()
        messageBoxCover.visible = true
        if (isFlag)
            myModel.switchingEnumThread()
    }
    onOpenBlueToothMessageBox: {
        globalMessageBox.isSuccess = isFlag
        globalMessageBox.open()
        messageBoxCover.visible = true
        myModel.blueToothFinishThread()
    }
    onOpenGlobalTips: {
        globalTips.open()
        globalTipsCover.visible = true
    }
    onCloseGlobalTips: {
        globalTips.close()
        globalTipsCover.visible = false
    }
    onOpenBluetoothFirst: {
        startUpdateTip.open()
        startUpdateTipCover.visible = true
    }
    onCloseBluetoothFirst: {
        startUpdateTip.close()
        startUpdateTipCover.visible = false
    }

    function showPage(file) {
        currentPage = file
        pageLoader.source = file
    }

    // Empties the page area first, so the page is created afresh.
    function reloadPage(file) {
        pageLoader.sourceComponent = undefined
        pageLoader.source = ""
        currentPage = ""
        showPage(file)
    }

    function isSelectable(i) {
        return !isBootLoaderState && (i === 0 || cosVersionUsable)
    }

    function selectEntry(i) {
        if (!isSelectable(i))
            return
        myCurrentValue = i
        if (currentPage === pageFiles[i])
            return
        showPage(pageFiles[i])
        // A click gives no keys: the new page takes them, so Tab goes on from there.
        pageLoader.forceActiveFocus()
    }

    function isHighlighted(i) {
        if (i === 0)
            return !isBootLoaderState && myCurrentValue === 0
        if (i === 1)
            return cosVersionUsable && (isBootLoaderState || myCurrentValue === 1)
        return cosVersionUsable && !isBootLoaderState && myCurrentValue === 2
    }

    function hasWarning(i) {
        if (i === 1)
            return isBootLoaderState || isCosNeedUpdateState
        if (i === 2)
            return isBlueToothNeedUpdateState
        return false
    }

    function isActive(i) {
        return i === 0 ? isHighlighted(0) : cosVersionUsable
    }

    function isTitleBright(i) {
        if (i === 0)
            return true
        if (i === 2 && isBootLoaderState)
            return false
        return cosVersionUsable
    }

    Component.onCompleted: {
        if (!isPopupHostOnly)
            showPage(isBootLoaderState ? pageFiles[1] : pageFiles[0])
    }

    // Tab on the page's only control moves nothing, so the control keeps the reason of the click
    // that gave it the keys: the key's own reason brings its mark.
    Keys.onPressed: {
        if (event.key !== Qt.Key_Tab && event.key !== Qt.Key_Backtab)
            return
        var forward = event.key === Qt.Key_Tab && !(event.modifiers & Qt.ShiftModifier)
        var item = Window.activeFocusItem
        if (item && item.focusReason !== undefined && item.nextItemInFocusChain(forward) === item)
            item.focusReason = forward ? Qt.TabFocusReason : Qt.BacktabFocusReason
    }

    WindowDragArea {
        anchors.fill: parent
    }

    Item {
        id: rightArea
        objectName: "rightArea"
        x: navigation.width
        width: parent.width - navigation.width
        height: parent.height

        Loader {
            id: pageLoader
            objectName: "pageLoader"
            // The pages are drawn for the 570 pixels under the window's tool row.
            anchors.top: parent.top
            anchors.topMargin: 30
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            active: !mainUI.isPopupHostOnly
            // The shown page has the keys, so the first Tab reaches its first control.
            focus: true
            property bool isBootLoader: mainUI.isBootLoaderState
            property bool isCosNeedUpdate: mainUI.isCosNeedUpdateState
            property bool isBlueToothNeedUpdate: mainUI.isBlueToothNeedUpdateState
        }

        Popup {
            id: logView
            objectName: "logView"
            anchors.centerIn: parent
            width: 620
            height: 460
            modal: true
            // Opening hands the keys to the text, so Up and Down scroll it at once.
            focus: true
            // Escape is its OK, below.
            closePolicy: Popup.CloseOnPressOutsideParent
            Overlay.modal: Rectangle { color: "#99040b1b" }
            padding: 10
            background: Rectangle { radius: 8; color: "white" }

            DialogKeys {
                popup: logView
                controls: [logTextArea, logOkButton]
                okButton: logOkButton
                cancelButton: logOkButton
            }
            Item {
                width: parent.width
                height: parent.height - 50
                RichText {
                    id: logTextArea
                    objectName: "logTextArea"
                    focus: true
                    // Laid out only while it shows: a line told meanwhile costs the screen nothing.
                    lines: logView.visible ? mainUI.logLines : null
                }
            }
            Button {
                id: logOkButton
                objectName: "logOkButton"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                width: 96
                height: 36
                text: myModel.getText("OK")
                onClicked: logView.close()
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

    // Declared after the page area: Tab from no control reaches the window's first control, so
    // the page's controls come first and the entries after them.
    Rectangle {
        id: navigation
        objectName: "navigation"
        width: 200
        height: parent.height
        color: "#040b1b"

        Item {
            id: titleBlock
            width: parent.width
            height: 120

            WindowDragArea {
                anchors.fill: parent
            }
            Image {
                id: logo
                anchors.horizontalCenter: parent.horizontalCenter
                y: 28
                source: "img/bg_left_logo.png"
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.top: logo.bottom
                anchors.topMargin: 8
                text: "Quorvix"
                color: "#ececea"
                font.family: "Arial"
                font.pixelSize: 18
                font.bold: true
            }
        }

        ListView {
            id: myLeftList
            objectName: "myLeftList"
            anchors.top: titleBlock.bottom
            anchors.topMargin: 10
            width: parent.width
            height: count * 56
            interactive: false
            // A popup host has no entries: the shown screen's are the only ones in the window.
            model: mainUI.isPopupHostOnly ? [] : [
                { title: "Application", icon: "img/icon_left0.png", iconFalse: "img/icon_left0_false.png" },
                { title: "Firmware", icon: "img/icon_left1.png", iconFalse: "img/icon_left1_false.png" },
                { title: "Bluetooth", icon: "img/icon_left2.png", iconFalse: "img/icon_left2_false.png" }
            ]
            // Space opens the entry's page, as a click does, and so do Return and Enter. Tab
            // reaches the entries that open a page; a click gives them no keys, the page takes
            // them.
            delegate: AbstractButton {
                id: entry
                objectName: "navEntry" + index
                readonly property bool highlighted: mainUI.isHighlighted(index)
                readonly property bool warning: mainUI.hasWarning(index)
                width: myLeftList.width
                height: 56
                // An entry that opens no page takes neither clicks nor keys.
                enabled: mainUI.isSelectable(index)
                focusPolicy: Qt.TabFocus
                onClicked: mainUI.selectEntry(index)
                background: Rectangle { color: entry.highlighted ? "#193251" : "transparent" }

                Rectangle {
                    width: 3
                    height: parent.height
                    color: "#0281fe"
                    visible: entry.highlighted
                }
                Image {
                    id: icon
                    x: 40
                    anchors.verticalCenter: parent.verticalCenter
                    width: 23
                    height: 23
                    fillMode: Image.PreserveAspectFit
                    source: mainUI.isActive(index) ? modelData.icon : modelData.iconFalse
                }
                Image {
                    objectName: "warningMark"
                    anchors.left: icon.right
                    anchors.leftMargin: -3
                    anchors.top: icon.top
                    anchors.topMargin: -3
                    source: "img/icon_left1_warning.png"
                    visible: entry.warning
                }
                Text {
                    anchors.left: icon.right
                    anchors.leftMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData.title
                    color: mainUI.isTitleBright(index) ? "#ececea" : "#6b6f79"
                    font.family: "Arial"
                    font.pixelSize: 15
                }
                FocusMark { spread: 0 }
                ReturnPresses {}
            }
        }

        AbstractButton {
            id: helpButton
            objectName: "helpButton"
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 24
            anchors.horizontalCenter: parent.horizontalCenter
            height: 24
            hoverEnabled: true
            focusPolicy: Qt.TabFocus
            onClicked: Qt.openUrlExternally(helpHost + "/hardware?lang=zh-cn")
            contentItem: Row {
                spacing: 8
                Image {
                    anchors.verticalCenter: parent.verticalCenter
                    source: "img/btn_help.png"
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Help"
                    color: helpButton.hovered ? "#0281fe" : "#ececea"
                    font.family: "Arial"
                    font.pixelSize: 14
                }
            }
            FocusMark {}
            ReturnPresses {}
        }
    }

    // After the navigation: Tab reaches the window's own buttons last.
    Row {
        id: toolRow
        objectName: "toolRow"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 12
        anchors.rightMargin: 12
        spacing: 14

        PictureButton {
            objectName: "minButton"
            picture: "img/btn_min.png"
            pressedPicture: "img/btn_min_down.png"
            onClicked: mainUI.Window.window.showMinimized()
        }
        PictureButton {
            objectName: "quitButton"
            picture: "img/btn_quit.png"
            pressedPicture: "img/btn_quit_down.png"
            // As a close from the desktop, which the window refuses while an operation runs; once
            // closed, the program ends.
            onClicked: mainUI.Window.window.close()
        }
    }

    Rectangle {
        id: busyOverlay
        objectName: "busyOverlay"
        anchors.fill: parent
        z: 10
        visible: mainUI.isBusy
        color: Qt.rgba(0x09 / 255, 0x15 / 255, 0x28 / 255, 0.5)

        WindowDragArea {
            anchors.fill: parent
        }
        // No key reaches what lies under it either.
        KeyboardHold {
            held: busyOverlay.visible
            rest: pageLoader
        }
        BusyIndicator {
            anchors.centerIn: parent
            running: busyOverlay.visible
        }
    }

    UpdateTipDialog {
        id: updateTip
        objectName: "updateTip"
        onClosed: updateTipCover.visible = false
    }
    GlobalMessageBox {
        id: globalMessageBox
        objectName: "globalMessageBox"
        onClickLogBtn: mainUI.clickLogBtn()
    }
    StartUpdateTip {
        id: startUpdateTip
        objectName: "startUpdateTip"
    }
    GlobalTips {
        id: globalTips
        objectName: "globalTips"
    }

    // Transparent covers that take the clicks on the screen while their popup is open.
    MouseArea { id: updateTipCover; anchors.fill: parent; z: 20; visible: false }
    MouseArea { id: messageBoxCover; anchors.fill: parent; z: 20; visible: false }
    MouseArea { id: startUpdateTipCover; anchors.fill: parent; z: 20; visible: false }
    MouseArea { id: globalTipsCover; anchors.fill: parent; z: 20; visible: false }

    Connections {
        target: myModel
        enabled: !mainUI.isPopupHostOnly
        function onJumpToApplicationPage() {
            if (mainUI.isBootLoaderState)
                return
            mainUI.reloadPage(mainUI.pageFiles[0])
            mainUI.myCurrentValue = 0
        }
        function onDataChanged() {
            mainUI.reloadPage(mainUI.pageFiles[0])
            mainUI.myCurrentValue = 0
        }
        // Rows rebuilt empty come without dataChanged, which has no row to name.
        function onModelReset() {
            if (myModel.rowCount() > 0)
                return
            mainUI.reloadPage(mainUI.pageFiles[0])
            mainUI.myCurrentValue = 0
        }
        // The verification that put the applets back has ended, whether or not each came back.
        function onChangedIsverifying(isVerifying) {
            if (isVerifying || !mainUI.isRecoveringAtVerification)
                return
            mainUI.isRecoveringAtVerification = false
            globalMessageBox.close()
            messageBoxCover.visible = false
        }
        // A device back in normal mode by another road than the firmware update gets its erased
        // applets back at its verification; the firmware road's own page shows its popup.
        function onRecoveringAppName(recoveringAppName) {
            if (mainUI.isDeviceSwitchingState || globalMessageBox.opened)
                return
            mainUI.isRecoveringAtVerification = true
            globalMessageBox.isSuccess = true
            globalMessageBox.open()
            messageBoxCover.visible = true
        }
    }

    Connections {
        target: cvorKey
        enabled: !mainUI.isPopupHostOnly
        function onChangedIsBootLoaderState(isBootLoader) {
            mainUI.isBootLoaderState = isBootLoader
        }
        function onShowTipUpdate() {
            updateTip.open()
            updateTipCover.visible = true
        }
        function onCloseTipUpdate() {
            updateTip.close()
            updateTipCover.visible = false
        }
        function onChangeBusy(isRunning) {
            mainUI.isBusy = isRunning
        }
    }

    Connections {
        target: pageLoader.item
        ignoreUnknownSignals: true
        function onClickLogBtn() {
            mainUI.clickLogBtn()
        }
    }
}
