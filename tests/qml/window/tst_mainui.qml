import QtQuick 2.15
import QtQuick.Window 2.15
import Quorvix.Screen 1.0
import QtTest 1.2
import "qrc:/"
import "../framework/find.js" as Find

// The main screen: navigation, page loading, busy overlay, log view, update tip, popup host.
Item {
    id: root
    width: 980
    height: 600

    // Stands in for main.qml's loader, whose properties the screen reads.
    Component {
        id: holderComponent
        Item {
            property bool isBootLoader: false
            property bool isCosNeedUpdate: false
            property bool isBlueTootNeedUpdate: false
            property bool isDeviceSwitching: false
            property UserLog logLines: UserLog {}
            property bool hostOnly: false
            property alias screen: screenLoader.item
            anchors.fill: parent
            Loader {
                id: screenLoader
                anchors.fill: parent
                property alias isBootLoader: holder.isBootLoader
                property alias isCosNeedUpdate: holder.isCosNeedUpdate
                property alias isBlueTootNeedUpdate: holder.isBlueTootNeedUpdate
                property alias isDeviceSwitching: holder.isDeviceSwitching
                property alias logLines: holder.logLines
                sourceComponent: MainUI { isPopupHostOnly: holder.hostOnly }
            }
            id: holder
        }
    }

    TestCase {
        id: test
        name: "MainUI"
        when: windowShown

        property var screen: null

        function make(properties) {
            myModel.calls.clear()
            cvorKey.calls.clear()
            var holder = createTemporaryObject(holderComponent, root, properties || {})
            screen = holder.screen
            verify(screen)
            // The list lays its entries out on the next frame; a popup host has none.
            if (!holder.hostOnly)
                tryVerify(function() { return entry(2) !== null })
            return holder
        }

        function entry(i) { return Find.child(screen, "navEntry" + i) }
        function page() { return Find.child(screen, "pageLoader") }
        function warning(i) { return Find.child(entry(i), "warningMark").visible }

        function test_navigation_data() {
            return [
                { tag: "normal mode, start", boot: false, cos: false, blue: false, click: -1,
                  page: "PageAppList.qml", lit: [true, false, false], warn: [false, false, false] },
                { tag: "normal mode, firmware clicked", boot: false, cos: true, blue: false, click: 1,
                  page: "PageCosManager.qml", lit: [false, true, false], warn: [false, true, false] },
                { tag: "normal mode, bluetooth clicked", boot: false, cos: false, blue: true, click: 2,
                  page: "BlueToothManager.qml", lit: [false, false, true], warn: [false, false, true] },
                { tag: "bootloader mode, start", boot: true, cos: false, blue: false, click: -1,
                  page: "PageCosManager.qml", lit: [false, true, false], warn: [false, true, false] },
                { tag: "bootloader mode ignores application", boot: true, cos: false, blue: false, click: 0,
                  page: "PageCosManager.qml", lit: [false, true, false], warn: [false, true, false] },
                { tag: "bootloader mode ignores bluetooth", boot: true, cos: false, blue: true, click: 2,
                  page: "PageCosManager.qml", lit: [false, true, false], warn: [false, true, true] },
            ]
        }

        function test_navigation(data) {
            make({ isBootLoader: data.boot, isCosNeedUpdate: data.cos, isBlueTootNeedUpdate: data.blue })
            if (data.click >= 0)
                mouseClick(entry(data.click))
            compare(screen.currentPage, data.page)
            for (var i = 0; i < 3; ++i) {
                compare(entry(i).highlighted, data.lit[i], "highlight of entry " + i)
                compare(warning(i), data.warn[i], "warning mark of entry " + i)
            }
        }

        function test_clicks_ignored_without_firmware_version() {
            myModel.calls.clear()
            myModel.calls.setAnswer("getCosVersionForInt", false)
            var holder = createTemporaryObject(holderComponent, root)
            screen = holder.screen
            tryVerify(function() { return entry(2) !== null })
            mouseClick(entry(1))
            mouseClick(entry(2))
            compare(screen.currentPage, "PageAppList.qml")
            compare(screen.myCurrentValue, 0)
        }

        function test_same_entry_does_not_reload() {
            make()
            mouseClick(entry(1))
            var first = page().item
            mouseClick(entry(1))
            verify(page().item === first)
        }

        function test_rebuild_and_jump_load_a_fresh_applet_page_data() {
            return [ { tag: "dataChanged", signal: "emitDataChanged" },
                     { tag: "jumpToApplicationPage", signal: "jumpToApplicationPage" } ]
        }

        function test_rebuild_and_jump_load_a_fresh_applet_page(data) {
            make()
            var first = page().item
            myModel[data.signal]()
            verify(page().item !== first, "a new page")
            compare(screen.currentPage, "PageAppList.qml")
            mouseClick(entry(1))
            myModel[data.signal]()
            compare(screen.currentPage, "PageAppList.qml")
            compare(screen.myCurrentValue, 0)
            verify(entry(0).highlighted)
        }

        function test_rows_rebuilt_empty_load_a_fresh_applet_page() {
            make()
            var first = page().item
            myModel.setRows([])
            verify(page().item !== first, "a new page")
            mouseClick(entry(1))
            myModel.setRows([])
            compare(screen.currentPage, "PageAppList.qml")
            compare(screen.myCurrentValue, 0)
            verify(entry(0).highlighted)
        }

        function test_jump_is_ignored_in_bootloader_mode() {
            make({ isBootLoader: true })
            var first = page().item
            myModel.jumpToApplicationPage()
            verify(page().item === first)
            compare(screen.currentPage, "PageCosManager.qml")
        }

        function test_bootloader_state_follows_the_controller() {
            make()
            cvorKey.changedIsBootLoaderState(true)
            verify(screen.isBootLoaderState)
            compare(screen.currentPage, "PageAppList.qml", "the page is not changed here")
            verify(entry(1).highlighted)
            verify(warning(1))
        }

        function test_busy_overlay_takes_the_clicks() {
            make()
            // The quit button asks the window to close; the test's window stays.
            var closes = 0
            var refuse = function(close) { close.accepted = false; ++closes }
            var window = screen.Window.window
            window.closing.connect(refuse)
            cvorKey.changeBusy(true)
            var overlay = Find.child(screen, "busyOverlay")
            verify(overlay.visible)
            mouseClick(Find.shown(screen, "quitButton"))
            mouseClick(entry(1))
            compare(closes, 0)
            compare(screen.currentPage, "PageAppList.qml")
            cvorKey.changeBusy(false)
            verify(!overlay.visible)
            mouseClick(entry(1))
            compare(screen.currentPage, "PageCosManager.qml")
            mouseClick(Find.shown(screen, "quitButton"))
            compare(closes, 1)
            window.closing.disconnect(refuse)
            compare(cvorKey.calls.count("Qt.quit"), 0, "only through the window's close")
        }

        // Moves of the pointer without a button drag nothing; a press, a move and a release do.
        function test_busy_overlay_drags_only_while_pressed() {
            make()
            cvorKey.changeBusy(true)
            var overlay = Find.child(screen, "busyOverlay")
            verify(overlay.visible)
            var window = screen.Window.window
            var x = window.x
            var y = window.y
            mouseMove(overlay, 100, 100)
            mouseMove(overlay, 400, 300)
            mouseMove(overlay, 700, 500)
            compare(window.x, x, "hover leaves the window where it is")
            compare(window.y, y)
            mousePress(overlay, 400, 300)
            mouseMove(overlay, 430, 320, -1, Qt.LeftButton)
            mouseRelease(overlay, 430, 320)
            compare(window.x, x + 30, "a drag moves it")
            compare(window.y, y + 20)
            mouseMove(overlay, 100, 100)
            compare(window.x, x + 30, "and after the release it stays")
            window.x = x
            window.y = y
        }

        function test_log_view_shows_the_window_log() {
            var holder = make()
            holder.logLines.tell("A")
            holder.logLines.tell("B")
            page().item.clickLogBtn()
            var view = Find.child(screen, "logView")
            tryCompare(view, "opened", true)
            var list = Find.child(view, "logList")
            list.forceLayout()
            compare([list.itemAtIndex(0).text, list.itemAtIndex(1).text], ["B", "A"])
            verify(list.itemAtIndex(1).y - list.itemAtIndex(0).y > list.itemAtIndex(0).height,
                   "a blank line between two lines")
            mouseClick(screen, 500, 590)
            verify(view.visible, "a press in the right area keeps it")
            mouseClick(screen, 100, 560)
            tryCompare(view, "visible", false)
            page().item.clickLogBtn()
            tryCompare(view, "opened", true)
            mouseClick(Find.child(view, "logOkButton"))
            tryCompare(view, "visible", false)
        }

        // Tab walks between the text and OK only; Space and Return never reach the page behind.
        function test_log_view_keeps_the_keys_data() {
            var rows = []
            for (var key of ["Space", "Return"])
                for (var tabs = 0; tabs <= 3; ++tabs)
                    rows.push({ tag: tabs + " Tab, " + key, tabs: tabs,
                                key: key === "Space" ? Qt.Key_Space : Qt.Key_Return,
                                closes: key === "Return" || tabs % 2 === 1 })
            return rows
        }

        function test_log_view_keeps_the_keys(data) {
            make()
            var logButton = Find.child(page().item, "logButton")
            mouseClick(logButton)
            var view = Find.child(screen, "logView")
            tryCompare(view, "opened", true)
            var textArea = Find.child(view, "logArea")
            var ok = Find.child(view, "logOkButton")
            for (var t = 0; t < data.tabs; ++t) {
                keyClick(Qt.Key_Tab)
                verify(t % 2 === 0 ? ok.activeFocus : textArea.activeFocus,
                       "after " + (t + 1) + " Tab " + (t % 2 === 0 ? "OK" : "the text") + " has the keys")
            }
            keyClick(data.key)
            if (data.closes)
                tryCompare(view, "visible", false)
            else
                verify(view.visible)
            compare(Find.child(page().item, "swipeView").currentIndex, 0, "the tabs stay")
            verify(!logButton.activeFocus, "the Log button behind does not get the keys")
            if (!data.closes) {
                view.close()
                tryCompare(view, "visible", false)
            }
            // The view closed by a key opens again only by the Log button.
            verify(!view.visible)
        }

        function test_page_area_lies_under_the_tool_row() {
            make()
            var tools = Find.child(screen, "toolRow")
            var area = page()
            var toolsBottom = tools.mapToItem(screen, 0, tools.height).y
            var areaTop = area.mapToItem(screen, 0, 0).y
            verify(areaTop >= toolsBottom, "page top " + areaTop + " below tool row bottom " + toolsBottom)
            compare(areaTop + area.height, screen.height, "the page fills the rest")
            compare(area.item.height, area.height)
        }

        function test_update_tip_data() {
            return [
                { tag: "both", cos: "1.0.22", blue: "1.0.3",
                  cosLine: "  Firmware : 1.0.22", blueLine: "  Bluetooth : 1.0.3" },
                { tag: "firmware only", cos: "1.0.22", blue: "", cosLine: "  Firmware : 1.0.22", blueLine: "" },
                { tag: "bluetooth only", cos: "", blue: "1.0.3", cosLine: "", blueLine: "  Bluetooth : 1.0.3" },
            ]
        }

        function test_update_tip(data) {
            make()
            myModel.calls.setAnswer("getCosVersionForServer", data.cos)
            myModel.calls.setAnswer("getBlueToothVersionForServer", data.blue)
            var tip = Find.child(screen, "updateTip")
            cvorKey.showTipUpdate()
            tryCompare(tip, "opened", true)
            compare(Find.child(tip, "firmwareLine").text, data.cosLine)
            compare(Find.child(tip, "bluetoothLine").text, data.blueLine)
            // Escape does what its only control does.
            keyClick(Qt.Key_Escape)
            compare(myModel.calls.count("closeTipUpdate"), 1)
            mouseClick(Find.child(tip, "okButton"))
            compare(myModel.calls.count("closeTipUpdate"), 2)
            verify(tip.visible, "the model closes it")
            cvorKey.closeTipUpdate()
            tryCompare(tip, "visible", false)
        }

        function test_update_tip_empties_its_lines_on_reopening() {
            make()
            var tip = Find.child(screen, "updateTip")
            myModel.calls.setAnswer("getCosVersionForServer", "1.0.22")
            cvorKey.showTipUpdate()
            tryCompare(tip, "opened", true)
            cvorKey.closeTipUpdate()
            tryCompare(tip, "visible", false)
            myModel.calls.setAnswer("getCosVersionForServer", "")
            cvorKey.showTipUpdate()
            tryCompare(tip, "opened", true)
            compare(Find.child(tip, "firmwareLine").text, "")
        }

        function test_popup_host_data() {
            return [
                { tag: "success", open: "openGlobalMessageBox", flag: true, popup: "globalMessageBox",
                  call: "switchingEnumThread", calls: 1 },
                { tag: "failure", open: "openGlobalMessageBox", flag: false, popup: "globalMessageBox",
                  call: "switchingEnumThread", calls: 0 },
                { tag: "bluetooth", open: "openBlueToothMessageBox", flag: true, popup: "globalMessageBox",
                  call: "blueToothFinishThread", calls: 1 },
            ]
        }

        function test_popup_host(data) {
            make({ hostOnly: true })
            screen[data.open](data.flag)
            var box = Find.child(screen, data.popup)
            tryCompare(box, "opened", true)
            compare(box.isSuccess, data.flag)
            compare(myModel.calls.count(data.call), data.calls)
        }

        function test_recovery_at_verification_data() {
            return [
                { tag: "verification", switching: false, hostOnly: false, shown: true },
                { tag: "firmware road, its page shows it", switching: true, hostOnly: false,
                  shown: false },
                { tag: "popup host", switching: false, hostOnly: true, shown: false },
            ]
        }

        function test_recovery_at_verification(data) {
            make({ isDeviceSwitching: data.switching, hostOnly: data.hostOnly })
            var box = Find.child(screen, "globalMessageBox")
            myModel.recoveringAppName("BTC")
            if (!data.shown) {
                verify(!box.visible)
                return
            }
            tryCompare(box, "opened", true)
            verify(box.isSuccess)
            compare(Find.child(box, "nameLine").text, "BTC")
            compare(myModel.calls.count("switchingEnumThread"), 0)
            myModel.recoveringAppName("ETH")
            compare(Find.child(box, "nameLine").text, "ETH")
            // Rows rebuilt meanwhile leave it; the end of the verification ends it.
            myModel.emitDataChanged()
            verify(box.opened)
            myModel.changedIsverifying(false)
            tryCompare(box, "visible", false)
        }

        function test_tips_open_and_close() {
            make({ hostOnly: true })
            var tips = Find.child(screen, "globalTips")
            screen.openGlobalTips()
            tryCompare(tips, "opened", true)
            keyClick(Qt.Key_Escape)
            verify(tips.visible)
            screen.closeGlobalTips()
            tryCompare(tips, "visible", false)
            var first = Find.child(screen, "startUpdateTip")
            screen.openBluetoothFirst()
            tryCompare(first, "opened", true)
            screen.closeBluetoothFirst()
            tryCompare(first, "visible", false)
        }

        function test_host_only_loads_and_follows_nothing() {
            make({ hostOnly: true, isBootLoader: true })
            compare(page().item, null)
            compare(screen.currentPage, "")
            myModel.emitDataChanged()
            myModel.jumpToApplicationPage()
            cvorKey.changeBusy(true)
            cvorKey.showTipUpdate()
            compare(page().item, null)
            verify(!Find.child(screen, "busyOverlay").visible)
            verify(!Find.child(screen, "updateTip").visible)
        }
    }
}
