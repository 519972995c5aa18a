import QtQuick 2.15

// The Bluetooth page: the update page while an update is offered, else the version page.
Loader {
    id: blueToothManager

    property bool isBlueToothNeedUpdate: parent ? !!parent.isBlueToothNeedUpdate : false

    source: isBlueToothNeedUpdate ? "PageBluetooth.qml" : "PageVMBlue.qml"
    // The pairing tip outlives the update page: the update's own end may tell that no update
    // is offered any more and so replace the page while the tip is still to be shown.
    onLoaded: if (item.repairTip !== undefined) item.repairTip = repairTip

    BluetoothRepairTip {
        id: repairTip
        objectName: "repairTip"
        onClosed: myModel.blueToothFinishThread()
    }
}
