import QtQuick 2.15
import QtTest 1.15

// The applet page against the fake model: filling, the row buttons, the confirmation and the
// row's progress bar.
TestCase {
    id: testCase
    name: "PageAppList"
    when: windowShown
    visible: true
    width: 980
    height: 600

    Loader {
        id: loader
        width: 780
        height: 570
    }

    function entry(aid, name, status, keyVersion, serverVersion) {
        return {
            aid: aid, status: status, keyNewVersion: keyVersion, serverNewVersion: serverVersion,
            keyModelData: { appName: name, status: status, serverNewVersion: serverVersion,
                            iconURL: "", keyNewVersion: keyVersion }
        }
    }

    readonly property var mixedRows: [
        entry("a1", "ALPHA", "none", "none", "1.0.1"),
        entry("b2", "BETA", "latest", "1.0.2", "1.0.2"),
        entry("c3", "GAMMA", "update", "1.0.3", "1.0.4"),
        entry("d4", "DELTA", "none", "none", "2.0.0")
    ]

    function loadPage(rows) {
        myModel.setRows(rows)
        loader.source = "qrc:/PageAppList.qml"
        compare(loader.status, Loader.Ready)
        return loader.item
    }

    function list(page, isServer) {
        return findChild(page, isServer ? "availableList" : "installedList")
    }

    function names(listView) {
        var out = []
        for (var i = 0; i < listView.count; ++i)
            out.push(listView.itemAtIndex(i).appName)
        return out
    }

    function rowOf(page, aid) {
        for (var isServer of [false, true]) {
            var view = list(page, isServer)
            for (var i = 0; i < view.count; ++i) {
                var row = view.itemAtIndex(i)
                if (row && row.aid === aid)
                    return row
            }
        }
        return null
    }

    function showTab(page, index) {
        mouseClick(findChild(page, "tab" + index))
        var view = findChild(page, "swipeView")
        tryCompare(view, "currentIndex", index)
        // Laid out side by side and slid into place.
        tryCompare(view.itemAt(1), "x", view.width)
        tryCompare(view.contentItem, "contentX", index * view.width)
    }

    // Presses a row's button and returns the confirmation popup.
    function press(page, aid, buttonName) {
        showTab(page, buttonName === "installButton" ? 1 : 0)
        var row = rowOf(page, aid)
        var button = findChild(row, buttonName)
        verify(button && button.visible, buttonName)
        mouseClick(button)
        return findChild(page, "confirmPopup")
    }

    function confirm(popup, buttonName) {
        tryCompare(popup, "opened", true)
        mouseClick(findChild(popup.contentItem, buttonName))
        tryCompare(popup, "visible", false)
    }

    function init() {
        myModel.calls.clear()
        cvorKey.calls.clear()
    }

    function cleanup() {
        loader.source = ""
    }

    function test_filling_data() {
        return [
            { tag: "mixed: split by status, in model order", rows: mixedRows,
              installed: ["BETA", "GAMMA"], available: ["ALPHA", "DELTA"] },
            { tag: "device without applets: NoApp", rows: [mixedRows[0], mixedRows[3]],
              installed: [], available: ["ALPHA", "DELTA"] },
            { tag: "every offer installed: AllInstalled", rows: [mixedRows[1], mixedRows[2]],
              installed: ["BETA", "GAMMA"], available: [] }
        ]
    }

    function test_filling(data) {
        var page = loadPage(data.rows)
        compare(names(list(page, false)), data.installed)
        compare(names(list(page, true)), data.available)
        var noApp = findChild(page, "noAppPlaceholder")
        var allInstalled = findChild(page, "allInstalledPlaceholder")
        compare(noApp.visible, data.installed.length === 0)
        compare(allInstalled.visible, data.available.length === 0)
        // Filled once: a later change of the model is not read.
        var reads = myModel.calls.count("get")
        compare(reads, data.rows.length)
        myModel.emitDataChanged()
        compare(myModel.calls.count("get"), reads)
    }

    function test_placeholder_texts() {
        var page = loadPage([])
        compare(findChild(page, "noAppPlaceholder").children[1].text, myModel.getText("NoApp"))
        compare(findChild(page, "allInstalledPlaceholder").children[1].text,
                myModel.getText("AllInstalled"))
    }

    function test_confirmed_operation_data() {
        return [
            { tag: "install passes the server's newest version", aid: "a1",
              button: "installButton", type: "install", call: "installScriptThread",
              args: ["a1", "1.0.1", "ALPHA"],
              text: "\n\nAre you sure you want to add ALPHA application to your Quorvix device?" },
            { tag: "uninstall passes the installed version", aid: "c3",
              button: "uninstallButton", type: "uninstall", call: "deleteScriptThread",
              args: ["c3", "1.0.3", "GAMMA"],
              text: "You are going to uninstall the GAMMA application. Your device will not be able"
                    + " to provide any services related to GAMMA until you install the application"
                    + " again. \n\nAre you sure you want to remove the GAMMA application?" },
            { tag: "update passes both", aid: "c3",
              button: "updateButton", type: "update", call: "updateScriptThread",
              args: ["c3", "1.0.3", "1.0.4", "GAMMA"],
              text: "\n\nThere is new version for GAMMA application. Are you sure you want to update"
                    + " GAMMA application?" }
        ]
    }

    function test_confirmed_operation(data) {
        var page = loadPage(mixedRows)
        var popup = press(page, data.aid, data.button)
        var row = rowOf(page, data.aid)
        verify(row.progressSlot.item, "an empty bar is shown")
        compare(row.progressSlot.item.value, 0)
        tryCompare(popup, "opened", true)
        compare(popup.whichButtonType, data.type)
        compare(findChild(popup.contentItem, "confirmText").text, data.text)
        compare(myModel.calls.count(data.call), 0)
        confirm(popup, "confirmOkButton")
        compare(myModel.calls.count(data.call), 1)
        compare(myModel.calls.args(data.call), data.args)
        verify(row.progressSlot.item, "the bar stays for the progress")
    }

    function test_grey_update_ignores_clicks_and_explains() {
        var page = loadPage(mixedRows)
        showTab(page, 0)
        var row = rowOf(page, "b2")
        var button = findChild(row, "updateButton")
        verify(Qt.colorEqual(button.color, "#9d9d9d"), "#9d9d9d")
        verify(Qt.colorEqual(findChild(rowOf(page, "c3"), "updateButton").color, "#01bf91"))
        mouseClick(button)
        var popup = findChild(page, "confirmPopup")
        compare(popup.visible, false)
        compare(row.progressSlot.item, null)
        mouseMove(button, button.width / 2, button.height / 2)
        tryCompare(button, "isTipShown", true)
        compare(button.tipText, "BETA application has already been updated to the latest version.")
        var green = findChild(rowOf(page, "c3"), "updateButton")
        mouseMove(green, 5, 5)
        tryCompare(button, "isTipShown", false)
        wait(400)
        compare(green.isTipShown, false)
    }

    // Escape does exactly what Cancel does: the row's bar goes and nothing starts.
    function test_cancel_and_escape_remove_the_bar_data() {
        return [
            { tag: "Cancel", key: 0 },
            { tag: "Escape", key: Qt.Key_Escape },
        ]
    }

    function test_cancel_and_escape_remove_the_bar(data) {
        var page = loadPage(mixedRows)
        var popup = press(page, "c3", "uninstallButton")
        tryCompare(popup, "opened", true)
        verify(rowOf(page, "c3").progressSlot.item, "an empty bar while it asks")
        if (data.key)
            keyClick(data.key)
        else
            mouseClick(findChild(popup.contentItem, "confirmCancelButton"))
        tryCompare(popup, "visible", false)
        compare(rowOf(page, "c3").progressSlot.item, null)
        compare(myModel.calls.count("deleteScriptThread"), 0)

        // The next row's operation is followed by its own bar only.
        confirm(press(page, "a1", "installButton"), "confirmOkButton")
        var bar = rowOf(page, "a1").progressSlot.item
        cvorKey.changeProgress(0.5)
        compare(bar.value, 0.5)
        compare(rowOf(page, "c3").progressSlot.item, null)
    }

    // The uninstall confirmation opened by a click on the row's button, then keys as a user
    // presses them: Tab walks between OK and Cancel only, Space and Return press the one with the
    // keys (OK on opening); nothing behind the dialog (another row, the tabs, Log) is reached.
    function test_confirmation_keeps_the_keys_data() {
        var rows = []
        for (var key of ["Space", "Return"])
            for (var tabs = 0; tabs <= 3; ++tabs)
                rows.push({ tag: tabs + " Tab, " + key, tabs: tabs,
                            key: key === "Space" ? Qt.Key_Space : Qt.Key_Return,
                            confirms: tabs % 2 === 0 })
        return rows
    }

    function test_confirmation_keeps_the_keys(data) {
        var page = loadPage(mixedRows)
        var spy = createTemporaryObject(signalSpyComponent, testCase,
                                        { target: page, signalName: "clickLogBtn" })
        var popup = press(page, "c3", "uninstallButton")
        tryCompare(popup, "opened", true)
        var ok = findChild(popup.contentItem, "confirmOkButton")
        var cancel = findChild(popup.contentItem, "confirmCancelButton")
        verify(ok.activeFocus, "OK has the keys on opening")
        for (var t = 0; t < data.tabs; ++t) {
            keyClick(Qt.Key_Tab)
            verify(t % 2 === 0 ? cancel.activeFocus : ok.activeFocus,
                   "after " + (t + 1) + " Tab " + (t % 2 === 0 ? "Cancel" : "OK") + " has the keys")
        }
        keyClick(data.key)
        tryCompare(popup, "visible", false)
        compare(myModel.calls.count("deleteScriptThread"), data.confirms ? 1 : 0)
        compare(myModel.calls.count("installScriptThread"), 0, "no other row's Install")
        compare(myModel.calls.count("updateScriptThread"), 0, "no other row's Update")
        compare(findChild(page, "swipeView").currentIndex, 0, "the tabs stay")
        compare(spy.count, 0, "the Log stays closed")
        compare(rowOf(page, "c3").progressSlot.item !== null, data.confirms,
                data.confirms ? "the bar stays for the progress" : "Cancel removed the bar")
    }

    function test_progress_data() {
        return [
            { tag: "0.994 rounds to 0.99, no rebuild", progress: 0.994, value: 0.99,
              rebuilds: 0, shown: true },
            { tag: "0.996 rounds to 1.00, one rebuild", progress: 0.996, value: 1.0,
              rebuilds: 1, shown: false },
            { tag: "below 0 hides the bar", progress: -1.0, value: 0,
              rebuilds: 0, shown: false }
        ]
    }

    function test_progress(data) {
        var page = loadPage(mixedRows)
        confirm(press(page, "a1", "installButton"), "confirmOkButton")
        var bar = rowOf(page, "a1").progressSlot.item
        cvorKey.changeProgress(data.progress)
        compare(bar.value, data.value)
        compare(myModel.calls.count("processDataThread"), data.rebuilds)
        compare(bar.visible, data.shown)
        if (!data.shown) {
            // The operation has ended: later progress starts no further rebuild.
            cvorKey.changeProgress(1.0)
            compare(myModel.calls.count("processDataThread"), data.rebuilds)
        }
    }

    // The dim that the overlay shows behind an open modal popup: the overlay's other shown item.
    function dimOf(popup) {
        var overlay = popup.parent
        var popupItem = popup.contentItem.parent
        for (var i = 0; i < overlay.children.length; ++i) {
            var item = overlay.children[i]
            if (item !== popupItem && item.visible && item.color !== undefined)
                return item.color + " at opacity " + item.opacity
        }
        return null
    }

    function test_confirmation_dims_like_every_other_dialog() {
        var page = loadPage(mixedRows)
        var popup = press(page, "a1", "installButton")
        tryCompare(popup, "opened", true)
        var confirmationDim = dimOf(popup)
        verify(confirmationDim, "it dims")
        popup.close()
        tryCompare(popup, "visible", false)
        var tip = createTemporaryObject(Qt.createComponent("qrc:/BluetoothRepairTip.qml"), testCase)
        tip.open()
        tryCompare(tip, "opened", true)
        compare(confirmationDim, dimOf(tip))
    }

    function test_log_button_emits_clickLogBtn() {
        var page = loadPage(mixedRows)
        var spy = createTemporaryObject(signalSpyComponent, testCase,
                                        { target: page, signalName: "clickLogBtn" })
        mouseClick(findChild(page, "logButton"))
        compare(spy.count, 1)
    }

    Component {
        id: signalSpyComponent
        SignalSpy {}
    }
}
