import QtQuick 2.15
import QtQuick.Controls 2.15

// The applets on the device and those the server offers, in two tabs. Filled once; the main
// screen reloads the page after every rebuild of the rows.
Rectangle {
    id: page
    implicitWidth: 780
    implicitHeight: 570
    color: "#040b1b"

    signal clickLogBtn()

    property var installedRows: []
    property var availableRows: []

    Component.onCompleted: {
        var installed = []
        var available = []
        var n = myModel.rowCount()
        for (var i = 0; i < n; ++i) {
            var entry = myModel.get(i)
            if (entry.status !== "none")
                installed.push(entry)
            else
                available.push(entry)
        }
        installedRows = installed
        availableRows = available
    }

    // One tab: its rows, or the placeholder when it has none.
    component AppletList: Item {
        id: tab
        property var rows: []
        property bool isServer: false
        property string picture: ""
        property string emptyText: ""
        // The tab beside the shown one lies off the view: its rows take no keys.
        readonly property bool shown: SwipeView.isCurrentItem

        ListView {
            objectName: tab.isServer ? "availableList" : "installedList"
            anchors.fill: parent
            boundsBehavior: Flickable.StopAtBounds
            // Rows that fit leave the presses to the window's background, which drags it.
            interactive: contentHeight > height
            // Each row's separator lies just below it.
            spacing: 1
            ScrollBar.vertical: ScrollBar {}
            model: tab.rows
            delegate: OneListComp {
                entry: modelData
                isServer: tab.isServer
                takesKeys: tab.shown
                confirmPopup: confirmation
            }
        }
        Column {
            objectName: tab.isServer ? "allInstalledPlaceholder" : "noAppPlaceholder"
            visible: tab.rows.length === 0
            anchors.centerIn: parent
            spacing: 18
            Image {
                anchors.horizontalCenter: parent.horizontalCenter
                source: tab.picture
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: tab.emptyText
                font.family: "Arial"
                font.pixelSize: 14
                color: "#3b6a98"
            }
        }
    }

    Rectangle {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 96
        color: "#091528"

        Text {
            id: title
            anchors.left: parent.left
            anchors.leftMargin: 30
            anchors.top: parent.top
            anchors.topMargin: 14
            text: myModel.getText("MyApplication")
            font.family: "Arial"
            font.pixelSize: 20
            font.bold: true
            color: "#ececea"
        }

        TabBar {
            id: tabBar
            objectName: "tabBar"
            anchors.left: parent.left
            anchors.leftMargin: 30
            anchors.bottom: parent.bottom
            height: 40
            spacing: 24
            background: Item {}
            Repeater {
                model: [myModel.getText("Installed"), myModel.getText("Notinstall")]
                TabButton {
                    id: tab
                    objectName: "tab" + index
                    text: modelData
                    width: tabText.implicitWidth + 8
                    height: 40
                    // The underline lies under the background, inside the tab.
                    bottomInset: 1
                    contentItem: Text {
                        id: tabText
                        text: tab.text
                        font.family: "Arial"
                        font.pixelSize: 14
                        color: tab.checked ? "#ececea" : "#3b6a98"
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle {
                        color: "#091528"
                        CustomBorder {
                            visible: tab.checked
                            commonBorder: false
                            lBorderwidth: 0
                            rBorderwidth: 0
                            tBorderwidth: 0
                            bBorderwidth: 1
                            borderColor: "#0281fe"
                        }
                    }
                    // On its edges: the list below would hide more.
                    FocusMark { spread: 0 }
                }
            }
        }

        ToolButton {
            id: logButton
            objectName: "logButton"
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.verticalCenter: tabBar.verticalCenter
            hoverEnabled: true
            display: AbstractButton.TextBesideIcon
            text: myModel.getText("Log")
            icon.source: "img/btn_log.png"
            icon.color: "transparent"
            icon.width: 14
            icon.height: 15
            font.family: "Arial"
            font.pixelSize: 13
            palette.buttonText: "#ececea"
            background: Item {}
            ToolTip.visible: hovered
            ToolTip.text: myModel.getText("HotLogg")
            ToolTip.delay: 300
            onClicked: page.clickLogBtn()
            FocusMark {}
            ReturnPresses {}
        }
    }

    SwipeView {
        id: pages
        objectName: "swipeView"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        clip: true
        interactive: false
        // Tab goes to the rows' buttons, not to the view around them.
        activeFocusOnTab: false
        currentIndex: tabBar.currentIndex

        AppletList {
            rows: page.installedRows
            isServer: false
            picture: "img/icon_download.png"
            emptyText: myModel.getText("NoApp")
        }
        AppletList {
            rows: page.availableRows
            isServer: true
            picture: "img/icon_applications.png"
            emptyText: myModel.getText("AllInstalled")
        }
    }

    Popup {
        id: confirmation
        objectName: "confirmPopup"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: 420
        modal: true
        focus: true
        Overlay.modal: Rectangle { color: "#99040b1b" }
        // Escape is Cancel, below.
        closePolicy: Popup.NoAutoClose
        padding: 24

        property string whichButtonType: ""
        property string m_aid: ""
        property string m_versionKey: ""
        property string m_versionServer: ""
        property string m_appName: ""
        property var m_progressLoder: null

        function setValue(aid, versionKey, versionServer, appName, progressBarLoader) {
            m_aid = aid
            m_versionKey = versionKey
            m_versionServer = versionServer
            m_appName = appName
            m_progressLoder = progressBarLoader
        }

        function questionText() {
            var n = m_appName
            if (whichButtonType === "uninstall")
                return "You are going to uninstall the " + n + " application. Your device will not"
                        + " be able to provide any services related to " + n + " until you install"
                        + " the application again. \n\nAre you sure you want to remove the " + n
                        + " application?"
            if (whichButtonType === "install")
                return "\n\nAre you sure you want to add " + n + " application to your Quorvix device?"
            if (whichButtonType === "update")
                return "\n\nThere is new version for " + n + " application. Are you sure you want"
                        + " to update " + n + " application?"
            return ""
        }

        function accept() {
            close()
            if (m_progressLoder && m_progressLoder.item)
                m_progressLoder.item.isFollowing = true
            if (whichButtonType === "uninstall")
                myModel.deleteScriptThread(m_aid, m_versionKey, m_appName)
            else if (whichButtonType === "install")
                myModel.installScriptThread(m_aid, m_versionServer, m_appName)
            else if (whichButtonType === "update")
                myModel.updateScriptThread(m_aid, m_versionKey, m_versionServer, m_appName)
        }

        function reject() {
            if (m_progressLoder)
                m_progressLoder.source = ""
            close()
        }

        background: Rectangle {
            radius: 6
            color: "#ffffff"
        }

        contentItem: Column {
            spacing: 24
            DialogKeys {
                popup: confirmation
                controls: [confirmOkButton, confirmCancelButton]
                okButton: confirmOkButton
                cancelButton: confirmCancelButton
            }
            Text {
                objectName: "confirmText"
                width: confirmation.availableWidth
                text: confirmation.questionText()
                wrapMode: Text.Wrap
                font.family: "Arial"
                font.pixelSize: 14
                color: "#333333"
            }
            Row {
                anchors.right: parent.right
                spacing: 12
                InstallButton {
                    id: confirmCancelButton
                    objectName: "confirmCancelButton"
                    text: myModel.getText("Cancel")
                    color: "#9d9d9d"
                    onActivated: confirmation.reject()
                }
                InstallButton {
                    id: confirmOkButton
                    objectName: "confirmOkButton"
                    text: myModel.getText("OK")
                    color: "#0281fe"
                    onActivated: confirmation.accept()
                }
            }
        }
    }
}
