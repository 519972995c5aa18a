import QtQuick 2.15
import QtTest 1.15

// The firmware pages against the fake model and controller.
TestCase {
    id: testCase
    name: "FirmwarePages"
    when: windowShown
    visible: true
    width: 980
    height: 600

    // Stands in for the main screen's page loader.
    Loader {
        id: loader
        width: 780
        height: 570
        property bool isBootLoader: false
        property bool isCosNeedUpdate: false
    }

    function loadManager(isBootLoader, isCosNeedUpdate) {
        loader.isBootLoader = isBootLoader
        loader.isCosNeedUpdate = isCosNeedUpdate
        loader.source = "qrc:/PageCosManager.qml"
        compare(loader.status, Loader.Ready)
        compare(loader.item.status, Loader.Ready)
        return loader.item
    }

    function popupNamed(page, name) {
        var popup = findChild(page, name)
        verify(popup, name)
        return popup
    }

    function init() {
        myModel.calls.clear()
        cvorKey.calls.clear()
    }

    function cleanup() {
        loader.source = ""
    }

    function test_page_follows_the_mode_live() {
        var manager = loadManager(false, false)
        verify(String(manager.source).endsWith("PageVMCos.qml"))
        loader.isBootLoader = true
        verify(String(manager.source).endsWith("PageBLCos.qml"))
        loader.isBootLoader = false
        verify(String(manager.source).endsWith("PageVMCos.qml"))
    }

    function test_up_to_date_view_shows_the_version() {
        myModel.calls.setAnswer("getCosVersionForUI", "1.0.22")
        var page = loadManager(false, false).item
        compare(findChild(page, "latestView").visible, true)
        compare(findChild(page, "updateView").visible, false)
        compare(findChild(page, "cosVersionLine").text, "Current cos version: 1.0.22")
    }

    function test_ok_needs_the_ticked_box() {
        var page = loadManager(false, true).item
        compare(findChild(page, "updateView").visible, true)
        var box = findChild(page, "confirmBox")
        var ok = findChild(page, "okButton")
        compare(box.checked, false)
        compare(ok.enabled, false)
        verify(Qt.colorEqual(ok.color, "#6b6f79"), "#6b6f79")
        mouseClick(ok)
        compare(myModel.calls.count("convertScriptThread"), 0)
        mouseClick(box)
        compare(ok.enabled, true)
        verify(Qt.colorEqual(ok.color, "#0066ff"), "#0066ff")
        mouseClick(box)
        compare(ok.enabled, false)
        mouseClick(box)
        mouseClick(ok)
        compare(myModel.calls.count("convertScriptThread"), 1)
        compare(myModel.calls.args("convertScriptThread"), [true])
        tryCompare(popupNamed(page, "globalTips"), "opened", true)
    }

    function test_switch_tip_closes_on_the_device_answer_data() {
        return [
            { tag: "refused on the device", signal: "userCancelSignal", reconnects: 0 },
            { tag: "switch succeeded", signal: "isOperatorSuccess", arg: true, reconnects: 1 },
            { tag: "switch failed", signal: "isOperatorSuccess", arg: false, reconnects: 1 }
        ]
    }

    function test_switch_tip_closes_on_the_device_answer(data) {
        var page = loadManager(false, true).item
        mouseClick(findChild(page, "confirmBox"))
        mouseClick(findChild(page, "okButton"))
        var tip = popupNamed(page, "globalTips")
        tryCompare(tip, "opened", true)
        if (data.arg === undefined)
            cvorKey[data.signal]()
        else
            cvorKey[data.signal](data.arg)
        tryCompare(tip, "visible", false)
        compare(myModel.calls.count("switchingEnumThread"), data.reconnects)
    }

    function test_switch_back_data() {
        return [
            { tag: "state 2000: usable", state: "2000", usable: true, colour: "#0066ff", tip: "",
              calls: 1 },
            { tag: "other state: corrupted firmware", state: "2001", usable: false,
              colour: "#6b6f79",
              tip: "The previous firmware is corrupted, please update your Quorvix.", calls: 0 },
            { tag: "no answer: corrupted firmware", state: "", usable: false, colour: "#6b6f79",
              tip: "The previous firmware is corrupted, please update your Quorvix.", calls: 0 }
        ]
    }

    function test_switch_back(data) {
        cvorKey.calls.setAnswer("getBootLoaderCurrentState", data.state)
        var page = loadManager(true, true).item
        var button = findChild(page, "switchBackButton")
        compare(button.usable, data.usable)
        verify(Qt.colorEqual(button.color, data.colour), data.colour)
        compare(button.tipText, data.tip)
        mouseClick(button)
        compare(myModel.calls.count("convertScriptThread"), data.calls)
        if (data.calls)
            compare(myModel.calls.args("convertScriptThread"), [false])
        if (!data.usable) {
            mouseMove(button, 5, 5)
            tryCompare(button, "isTipShown", true)
        }
    }

    function test_bootloader_rows_have_bottom_lines_only_data() {
        return [ { tag: "switch back", row: "switchBackRow" },
                 { tag: "start update", row: "startUpdateRow" } ]
    }

    function test_bootloader_rows_have_bottom_lines_only(data) {
        var row = findChild(loadManager(true, false).item, data.row)
        var line = findChild(row, "separator")
        verify(row && line, data.row)
        compare(line.mapToItem(row, 0, 0).y, 0, "nothing above the row")
        compare(line.height, row.height + 1, "one line below it")
    }

    function test_start_update_prepares_the_device_first() {
        var page = loadManager(true, true).item
        var area = findChild(page, "progressArea")
        compare(area.visible, false)
        compare(findChild(area, "updatePercentText").text, "0%")
        mouseClick(findChild(page, "startUpdateButton"))
        var names = myModel.calls.names().filter(function (n) { return n !== "getText" })
        compare(names.slice(-2), ["showBitMapPrepareToUpdate", "cosUpdateScriptThread"])
        compare(area.visible, true)
    }

    function test_percentage_data() {
        return [
            { tag: "0.5", progress: 0.5, text: "50%" },
            { tag: "0.999 is cut, not rounded", progress: 0.999, text: "99%" },
            { tag: "0.456", progress: 0.456, text: "45%" },
            { tag: "1.0", progress: 1.0, text: "100%" }
        ]
    }

    function test_percentage(data) {
        var page = loadManager(true, true).item
        cvorKey.changeCosUpdateProgress(data.progress)
        compare(findChild(page, "updatePercentText").text, data.text)
    }

    function test_failed_update_shows_the_failure_pictures() {
        loadManager(true, true)
        cvorKey.cosUpdateFailedSignal()
        compare(myModel.calls.count("showBitMapUpdateFailedThread"), 1)
    }

    function test_result_popup_data() {
        return [
            { tag: "success reconnects", success: true, reconnects: 1 },
            { tag: "failure stays", success: false, reconnects: 0 }
        ]
    }

    function test_result_popup(data) {
        var page = loadManager(true, true).item
        cvorKey.isOperatorSuccess(data.success)
        var box = popupNamed(page, "globalMessageBox")
        tryCompare(box, "opened", true)
        compare(box.isSuccess, data.success)
        compare(myModel.calls.count("switchingEnumThread"), data.reconnects)
        // The popup belongs to the page: it goes when the mode change replaces the page.
        loader.isBootLoader = false
        tryVerify(function () { return !box || !box.visible })
    }
}
