import QtQuick 2.15

// The firmware page: the bootloader page or the normal-mode page, following the device's mode.
Loader {
    id: cosManager

    property bool isBootLoader: parent ? !!parent.isBootLoader : false
    property bool isCosNeedUpdate: parent ? !!parent.isCosNeedUpdate : false

    source: isBootLoader ? "PageBLCos.qml" : "PageVMCos.qml"
}
