import QtQuick 2.15

// The firmware page: the bootloader page or the normal-mode page, following the device's mode.
Loader {
    id: cosManager

    property bool isBootLoader: parent ? !!parent.isBootLoader : false
    property bool isCosNeedUpdate: parent ? !!parent.isCosNeedUpdate : false

    source: isBootLoader ? "PageBLCos.qml" : "PageVMCos.qml"

    // The bootloader page's call for the log view, to the main screen.
    signal clickLogBtn()
    Connections {
        target: cosManager.item
        ignoreUnknownSignals: true
        function onClickLogBtn() { cosManager.clickLogBtn() }
    }
}
