import QtQuick 2.15
import QtQuick.Controls 2.15

// One applet row: icon, name and version, the row's progress slot and its buttons.
Rectangle {
    id: row
    objectName: "appletRow" + appName
    // The map of myModel.get(i).
    property var entry: ({})
    property bool isServer: false
    // The page's confirmation popup.
    property var confirmPopup: null
    // False while the row's tab is not shown.
    property bool takesKeys: true

    readonly property var rowData: entry.keyModelData || ({})
    readonly property string appName: rowData.appName || ""
    readonly property string serverNewVersion: rowData.serverNewVersion || ""
    readonly property string iconUrl: rowData.iconURL || ""
    readonly property string appStatus: rowData.status || ""
    readonly property string keyNewVersion: entry.keyNewVersion || ""
    readonly property string aid: entry.aid || ""
    readonly property alias progressSlot: progressSlot

    width: ListView.view ? ListView.view.width : 760
    height: 72
    color: "#040b1b"

    // Loads a fresh, empty bar into the slot and asks for confirmation.
    function startOperation(type) {
        progressSlot.source = ""
        progressSlot.source = "progressTest.qml"
        confirmPopup.open()
        confirmPopup.whichButtonType = type
        confirmPopup.setValue(aid, keyNewVersion, serverNewVersion, appName, progressSlot)
    }

    CustomBorder {
        commonBorder: false
        lBorderwidth: -30
        rBorderwidth: -30
        tBorderwidth: 0
        bBorderwidth: 1
        borderColor: "#193251"
    }

    Image {
        id: icon
        objectName: "appletIcon"
        anchors.left: parent.left
        anchors.leftMargin: 30
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 40
        sourceSize.width: 80
        sourceSize.height: 80
        fillMode: Image.PreserveAspectFit
        source: row.iconUrl
        asynchronous: true
    }

    Column {
        anchors.left: icon.right
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 200
        spacing: 6
        Text {
            width: parent.width
            text: row.appName
            elide: Text.ElideRight
            font.family: "Arial"
            font.pixelSize: 16
            font.bold: true
            color: "#ececea"
        }
        Text {
            width: parent.width
            text: row.isServer ? myModel.getText("ServerVer") + row.serverNewVersion
                               : myModel.getText("CurrentVer") + row.keyNewVersion
            elide: Text.ElideRight
            font.family: "Arial"
            font.pixelSize: 12
            color: "#3b6a98"
        }
    }

    Loader {
        id: progressSlot
        anchors.left: parent.left
        anchors.leftMargin: 300
        anchors.right: buttons.left
        anchors.rightMargin: 24
        anchors.verticalCenter: parent.verticalCenter
        height: 12
    }

    Row {
        id: buttons
        anchors.right: parent.right
        anchors.rightMargin: 30
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10

        InstallButton {
            objectName: "installButton"
            visible: row.isServer
            takesKeys: row.takesKeys
            onActivated: row.startOperation("install")
        }
        UpdateButton {
            objectName: "updateButton"
            visible: !row.isServer
            appName: row.appName
            appStatus: row.appStatus
            takesKeys: row.takesKeys
            onActivated: row.startOperation("update")
        }
        UninstallButton {
            objectName: "uninstallButton"
            visible: !row.isServer
            takesKeys: row.takesKeys
            onActivated: row.startOperation("uninstall")
        }
        ToolButton {
            objectName: "versionInfoButton"
            anchors.verticalCenter: parent.verticalCenter
            width: 30
            height: 30
            hoverEnabled: true
            focusPolicy: row.takesKeys ? Qt.StrongFocus : Qt.NoFocus
            icon.source: "img/btn_versionInfo.png"
            icon.color: "transparent"
            icon.width: 19
            icon.height: 19
            background: Item {}
            ToolTip.visible: hovered
            ToolTip.text: myModel.getText("VersionInfo")
            ToolTip.delay: 300
            onClicked: Qt.openUrlExternally(releaseNotesHost + "/updatelog/" + encodeURIComponent(row.appName) + "-laster.html")
            FocusMark {}
            ReturnPresses {}
        }
    }
}
