import QtQuick 2.15
import QtQuick.Controls 2.15

// The program's window as main.qml builds it: the main screen in a loader that hands it the
// device's state, in a window of its own, so that focus behaves as in the program.
ApplicationWindow {
    property alias isBootLoader: mainLoader.isBootLoader
    property alias isCosNeedUpdate: mainLoader.isCosNeedUpdate
    property alias isBlueTootNeedUpdate: mainLoader.isBlueTootNeedUpdate
    property alias screen: mainLoader.item
    width: 980
    height: 600
    visible: true

    Loader {
        id: mainLoader
        anchors.fill: parent
        focus: true
        property bool isBootLoader: false
        property bool isCosNeedUpdate: false
        property bool isBlueTootNeedUpdate: false
        property bool isDeviceSwitching: false
        source: "qrc:/MainUI.qml"
    }
}
