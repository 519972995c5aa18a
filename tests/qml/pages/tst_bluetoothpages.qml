import QtQuick 2.15
import QtTest 1.15

// The Bluetooth pages against the fake model and controller.
TestCase {
    id: testCase
    name: "BluetoothPages"
    when: windowShown
    visible: true
    width: 980
    height: 600

    // Stands in for the main screen's page loader.
    Loader {
        id: loader
        width: 780
        height: 570
        property bool isBlueToothNeedUpdate: false
    }

    // The model's answer to checkBluetooth: the offer as it stands after the update.
    property var offerAfterCheck: undefined
    Connections {
        target: myModel.calls
        function onCalled(name) {
            if (name === "checkBluetooth" && testCase.offerAfterCheck !== undefined)
                loader.isBlueToothNeedUpdate = testCase.offerAfterCheck
        }
    }

    function loadManager(isOffered) {
        loader.isBlueToothNeedUpdate = isOffered
        loader.source = "qrc:/BlueToothManager.qml"
        compare(loader.status, Loader.Ready)
        compare(loader.item.status, Loader.Ready)
        return loader.item
    }

    function init() {
        myModel.calls.clear()
        cvorKey.calls.clear()
        offerAfterCheck = undefined
    }

    function cleanup() {
        loader.source = ""
    }

    function test_page_follows_the_offer_live() {
        var manager = loadManager(false)
        verify(String(manager.source).endsWith("PageVMBlue.qml"))
        loader.isBlueToothNeedUpdate = true
        verify(String(manager.source).endsWith("PageBluetooth.qml"))
        loader.isBlueToothNeedUpdate = false
        verify(String(manager.source).endsWith("PageVMBlue.qml"))
    }

    function test_update_row_has_a_bottom_line_only() {
        var row = findChild(loadManager(true).item, "updateRow")
        var line = findChild(row, "separator")
        verify(row && line)
        compare(line.mapToItem(row, 0, 0).y, 0, "nothing above the row")
        compare(line.height, row.height + 1, "one line below it")
    }

    function test_version_pages_data() {
        return [
            { tag: "no update offered: the current version", offered: false,
              line: "blueToothVersionLine", text: "Current blue tooth version: 1.0.2" },
            { tag: "update offered: the server's version", offered: true,
              line: "serverVersionLine", text: "Latest Ver : 1.0.3" }
        ]
    }

    function test_version_pages(data) {
        myModel.calls.setAnswer("getBlueToothVersionForUI", "1.0.2")
        myModel.calls.setAnswer("getBlueToothVersionForServer", "1.0.3")
        var page = loadManager(data.offered).item
        compare(findChild(page, data.line).text, data.text)
    }

    function test_start_opens_the_start_tip_until_the_device_accepts() {
        var page = loadManager(true).item
        var area = findChild(page, "progressArea")
        compare(area.visible, false)
        var start = findChild(page, "startUpdateButton")
        compare(start.tipText, "Start updating")
        mouseClick(start)
        compare(myModel.calls.count("toothUpdateScriptThread"), 1)
        compare(area.visible, true)
        var tip = findChild(page, "startUpdateTip")
        tryCompare(tip, "opened", true)
        cvorKey.okIsClick()
        tryCompare(tip, "visible", false)
    }

    function test_percentage_data() {
        return [
            { tag: "0.5", progress: 0.5, text: "50%" },
            { tag: "0.999", progress: 0.999, text: "99%" }
        ]
    }

    function test_percentage(data) {
        var page = loadManager(true).item
        cvorKey.changeBlueToothUpdateProgress(data.progress)
        compare(findChild(page, "updatePercentText").text, data.text)
    }

    function test_failed_update_shows_the_failure_pictures() {
        loadManager(true)
        cvorKey.blueToothUpdateFailedSignal()
        compare(myModel.calls.count("showBitMapUpdateFailedThread"), 1)
    }

    function test_end_of_update_data() {
        return [
            { tag: "success: the pairing tip, then the applet page", success: true },
            { tag: "success that ends the offer replaces the page, the tip still shows",
              success: true, offerAfter: false },
            { tag: "failure: the applet page at once", success: false }
        ]
    }

    function test_end_of_update(data) {
        var manager = loadManager(true)
        offerAfterCheck = data.offerAfter
        cvorKey.isOperatorSuccess(data.success)
        compare(myModel.calls.count("checkBluetooth"), 1)
        var tip = findChild(manager, "repairTip")
        if (!data.success) {
            compare(myModel.calls.count("blueToothFinishThread"), 1)
            compare(tip.visible, false)
            return
        }
        if (data.offerAfter === false)
            verify(String(manager.source).endsWith("PageVMBlue.qml"))
        tryCompare(tip, "opened", true)
        compare(myModel.calls.count("blueToothFinishThread"), 0)
        tip.close()
        tryCompare(tip, "visible", false)
        compare(myModel.calls.count("blueToothFinishThread"), 1)
    }
}
