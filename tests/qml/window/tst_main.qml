import QtQuick 2.15
import QtQuick.Window 2.15
import QtTest 1.2
import "../framework/find.js" as Find
import "qrc:/focusmark.js" as FocusMarks

// Which screen the window shows for the device and verification signals, and what it asks.
TestCase {
    id: test
    name: "MainWindow"

    property var window: null

    function screen() {
        var source = Find.child(window.contentItem, "mainLoader").source.toString()
        return source.substring(source.lastIndexOf("/") + 1)
    }

    function send(steps) {
        for (var i = 0; i < steps.length; ++i) {
            var s = steps[i]
            var target = s[0] === "cvorKey" ? cvorKey : myModel
            target[s[1]].apply(target, s.slice(2))
        }
    }

    function init() {
        myModel.calls.clear()
        cvorKey.calls.clear()
        var component = Qt.createComponent("qrc:/main.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null)
        verify(window)
    }

    function cleanup() {
        window.destroy()
        window = null
    }

    function test_window() {
        compare(window.width, 980)
        compare(window.height, 600)
        verify(window.flags & Qt.FramelessWindowHint)
        compare(screen(), "NoneKey.qml")
    }

    // The screens are drawn for exactly this size: the window manager may not resize it.
    function test_window_keeps_its_size() {
        compare(Qt.size(window.minimumWidth, window.minimumHeight), Qt.size(980, 600))
        compare(Qt.size(window.maximumWidth, window.maximumHeight), Qt.size(980, 600))
    }

    // A close from the desktop (window manager, Alt+F4) or from a quit button is refused while
    // an operation runs, whichever screen shows: the start screen shows during a verification,
    // and during an install once a second device is plugged.
    function test_close_is_refused_while_busy_data() {
        var screens = [
            { tag: "main screen", steps: [["cvorKey", "changeIsInsert", true, false],
                                          ["myModel", "changedIsVerifySuccess", true, ""]],
              screen: "MainUI.qml" },
            { tag: "start screen, verifying", steps: [["cvorKey", "changeIsInsert", true, false],
                                                      ["myModel", "changedIsverifying", true]],
              screen: "NoneKey.qml" },
            { tag: "start screen, a second device during an install",
              steps: [["cvorKey", "changeIsInsert", true, false],
                      ["myModel", "changedIsVerifySuccess", true, ""],
                      ["cvorKey", "changeBusy", true],
                      ["cvorKey", "changeIsInsert", true, true]],
              screen: "NoneKey.qml" },
        ]
        var out = []
        for (var s of screens) {
            out.push({ tag: s.tag + ", the desktop's close", steps: s.steps, screen: s.screen,
                       quitButton: false })
            // The main screen's quit button lies under the busy overlay.
            if (s.screen === "NoneKey.qml")
                out.push({ tag: s.tag + ", its quit button", steps: s.steps, screen: s.screen,
                           quitButton: true })
        }
        return out
    }

    // The screen shown tells that an operation runs, so a refused close is no dead window.
    function busyShown() {
        var name = screen() === "MainUI.qml" ? "busyOverlay" : "busyIndicator"
        return Find.child(window.contentItem, name).visible
    }

    function test_close_is_refused_while_busy(data) {
        tryVerify(function() { return window.visible })
        cvorKey.changeBusy(true)
        send(data.steps)
        compare(screen(), data.screen)
        var close = function() {
            if (data.quitButton)
                mouseClick(Find.shown(window.contentItem, "quitButton"))
            else
                window.close()
        }
        close()
        verify(window.visible, "refused while busy")
        compare(cvorKey.calls.count("Qt.quit"), 0, "the program is not ended")
        verify(busyShown(), "the screen shows the operation")
        cvorKey.changeBusy(false)
        verify(!busyShown(), "and its end")
        close()
        verify(!window.visible, "closes once the operation has ended")
    }

    // The main screen's quit button held while the keys start an operation, then let go on it:
    // the close it asks for is refused as any other, and the operation goes on to its end.
    function test_quit_button_held_into_an_operation() {
        tryVerify(function() { return window.visible })
        send([["cvorKey", "changeIsInsert", true, false], ["myModel", "changedIsVerifySuccess", true, ""]])
        compare(screen(), "MainUI.qml")
        var quit = Find.shown(window.contentItem, "quitButton")
        mousePress(quit)
        cvorKey.changeBusy(true)
        mouseRelease(quit)
        verify(window.visible, "refused while busy")
        compare(cvorKey.calls.count("Qt.quit"), 0, "the program is not ended")
        cvorKey.changeBusy(false)
        verify(window.visible, "the refused close is not kept for later")
        mouseClick(quit)
        verify(!window.visible, "closes once the operation has ended")
    }

    // The window follows the pointer on the screen, whether or not the window system has moved
    // it for the first move when it tells the second: 60, 40 on the screen moves it 60, 40.
    function test_drag_in_two_moves_data() {
        var verified = [["cvorKey", "changeIsInsert", true, false],
                        ["myModel", "changedIsVerifySuccess", true, ""]]
        var places = [
            { tag: "start screen", steps: [], at: Qt.point(100, 400) },
            { tag: "main screen's background", steps: verified, at: Qt.point(500, 10) },
            { tag: "navigation title block", steps: verified, at: Qt.point(100, 100) },
            { tag: "busy overlay", steps: verified.concat([["cvorKey", "changeBusy", true]]),
              at: Qt.point(500, 300) },
            { tag: "applet page below its rows", steps: verified, rows: true,
              at: function() { return belowTheRows() } },
            { tag: "applet page without rows", steps: verified,
              at: function() { return belowTheRows() } },
            { tag: "applet page's header", steps: verified, rows: true,
              at: function() { return besideTheTabs() } },
            { tag: "an applet row's background", steps: verified, rows: true,
              at: function() {
                  tryVerify(function() { return Find.child(window.contentItem, "appletRowBTC") })
                  return Find.child(window.contentItem, "appletRowBTC").mapToItem(null, 5, 5)
              } },
        ]
        var out = []
        for (var p of places)
            for (var moved of [false, true])
                out.push({ tag: p.tag + (moved ? ", window moved" : ", window not moved yet"),
                           steps: p.steps, at: p.at, rows: !!p.rows, moved: moved })
        return out
    }

    readonly property var rows: [{
        aid: "b1", status: "update", keyNewVersion: "1.0.21", serverNewVersion: "1.0.22",
        keyModelData: { appName: "BTC", status: "update", serverNewVersion: "1.0.22", iconURL: "",
                        keyNewVersion: "1.0.21" }
    }]

    // The applet page's empty space: halfway between its last row and the page's bottom.
    function belowTheRows() {
        var list = Find.child(window.contentItem, "installedList")
        tryVerify(function() { return list.contentHeight < list.height }, 5000, "room below the rows")
        return list.mapToItem(null, list.width / 2, (list.contentHeight + list.height) / 2)
    }

    // The header's free space right of its tabs.
    function besideTheTabs() {
        var bar = Find.child(window.contentItem, "tabBar")
        return bar.mapToItem(null, bar.width + 40, bar.height / 2)
    }

    function showVerified(rows) {
        myModel.setRows(rows ? test.rows : [])
        tryVerify(function() { return window.visible })
    }

    function test_drag_in_two_moves(data) {
        showVerified(data.rows)
        send(data.steps)
        var start = Qt.point(window.x, window.y)
        var at = typeof data.at === "function" ? data.at() : data.at
        var onScreen = Qt.point(start.x + at.x, start.y + at.y)
        var shifted = function(p, dx, dy) { return Qt.point(p.x + dx, p.y + dy) }
        windowPointer.press(window, at, onScreen)
        windowPointer.move(window, shifted(at, 40, 30), shifted(onScreen, 40, 30))
        compare(Qt.point(window.x, window.y), shifted(start, 40, 30), "the first move")
        // In the window, the pointer is told against where the window is for the window system.
        var basis = data.moved ? Qt.point(40, 30) : Qt.point(0, 0)
        windowPointer.move(window, shifted(at, 60 - basis.x, 40 - basis.y), shifted(onScreen, 60, 40))
        windowPointer.release(window, shifted(at, 60 - basis.x, 40 - basis.y), shifted(onScreen, 60, 40))
        compare(Qt.point(window.x, window.y), shifted(start, 60, 40), "with the pointer")
    }

    // Dragged up past the screen's top edge, the window stops with its top strip, minimise and
    // quit in it, on the screen; it follows the pointer again once that is back down.
    function test_drag_past_the_top_edge_data() {
        return [{ tag: "start screen", verified: false, at: Qt.point(100, 400) },
                { tag: "main screen", verified: true, at: Qt.point(500, 10) }]
    }

    function test_drag_past_the_top_edge(data) {
        showVerified(false)
        if (data.verified)
            send([["cvorKey", "changeIsInsert", true, false], ["myModel", "changedIsVerifySuccess", true, ""]])
        var top = windowPointer.availableGeometry(window).y
        var start = Qt.point(window.x, window.y)
        var at = data.at
        var onScreen = Qt.point(start.x + at.x, start.y + at.y)
        windowPointer.press(window, at, onScreen)
        // Higher than the window's own distance from the top, by half its height again.
        var up = start.y - top + window.height / 2
        windowPointer.move(window, at, Qt.point(onScreen.x + 20, onScreen.y - up))
        compare(window.y, top, "the top strip stays on the screen")
        compare(window.x, start.x + 20, "sideways it follows the pointer")
        windowPointer.move(window, at, Qt.point(onScreen.x + 20, onScreen.y + 30))
        windowPointer.release(window, at, Qt.point(onScreen.x + 20, onScreen.y + 30))
        compare(Qt.point(window.x, window.y), Qt.point(start.x + 20, start.y + 30),
                "back down it follows the pointer")
    }

    // The release of a drag lost (let go over another window, or under a grab): the next move
    // with no button held ends the drag, and a later drag moves the window again.
    function test_move_without_button_ends_the_drag_data() {
        return [{ tag: "start screen", verified: false, at: Qt.point(100, 400) },
                { tag: "main screen", verified: true, at: Qt.point(500, 10) }]
    }

    function test_move_without_button_ends_the_drag(data) {
        showVerified(false)
        if (data.verified)
            send([["cvorKey", "changeIsInsert", true, false], ["myModel", "changedIsVerifySuccess", true, ""]])
        var start = Qt.point(window.x, window.y)
        var at = data.at
        var onScreen = Qt.point(start.x + at.x, start.y + at.y)
        var shifted = function(p, dx, dy) { return Qt.point(p.x + dx, p.y + dy) }
        windowPointer.press(window, at, onScreen)
        windowPointer.move(window, at, shifted(onScreen, 40, 30))
        compare(Qt.point(window.x, window.y), shifted(start, 40, 30), "dragged")
        var dragged = Qt.point(window.x, window.y)
        windowPointer.hover(window, at, shifted(onScreen, 90, 70))
        windowPointer.hover(window, at, shifted(onScreen, 140, 110))
        compare(Qt.point(window.x, window.y), dragged, "moves with no button held move nothing")
        windowPointer.press(window, at, shifted(onScreen, 40, 30))
        windowPointer.move(window, at, shifted(onScreen, 50, 40))
        windowPointer.release(window, at, shifted(onScreen, 50, 40))
        compare(Qt.point(window.x, window.y), shifted(dragged, 10, 10), "a new drag moves it")
    }

    // The firmware update fails on the bootloader page, with its cause in the log; the result
    // popup opens while the operation still runs.
    function failUpdate() {
        tryVerify(function() { return window.visible })
        send([["cvorKey", "changedIsBootLoaderState", true], ["cvorKey", "changeIsInsert", true, false],
              ["myModel", "changedIsVerifySuccess", true, ""]])
        compare(screen(), "MainUI.qml")
        cvorKey.changeBusy(true)
        cvorKey.changeLogText("Could not get the firmware update from the server.")
        cvorKey.isOperatorSuccess(false)
        var box = Find.child(Find.child(window.contentItem, "pageLoader"), "globalMessageBox")
        tryCompare(box, "opened", true)
        compare(Find.child(box, "failureText").text, failureText)
        return box
    }

    readonly property string failureText: "Failed to enter Bootloader mode or you have cancelled the firmware update process on your Quorvix device. Please connect your Quorvix device and try again."

    // The shown screen's log view, not a popup host's.
    function shownLogView() {
        var rightArea = Find.child(window.contentItem, "rightArea")
        for (var i = 0; i < rightArea.data.length; ++i)
            if (rightArea.data[i].objectName === "logView")
                return rightArea.data[i]
        return null
    }

    function test_failed_update_popup_opens_the_log_over_it_data() {
        return [{ tag: "a click", keys: [] }, { tag: "Space", keys: [Qt.Key_Space] },
                { tag: "Tab, then Space", keys: [Qt.Key_Tab, Qt.Key_Space] }]
    }

    function test_failed_update_popup_opens_the_log_over_it(data) {
        var box = failUpdate()
        cvorKey.changeBusy(false)
        if (data.keys.length === 0)
            mouseClick(Find.child(box, "logButton"))
        else
            tryCompare(window, "active", true)
        for (var key of data.keys) {
            heldKey.press(window, key)
            heldKey.release(window, key)
        }
        var view = shownLogView()
        tryCompare(view, "opened", true)
        // Its OK lies beside the popup, where the popup's cover would take the click.
        mouseClick(Find.child(view, "logOkButton"))
        tryCompare(view, "visible", false)
        verify(box.opened, "the popup stays")
        compare(Find.child(box, "failureText").text, failureText)
    }

    function test_failed_update_popup_leaves_the_window_buttons() {
        failUpdate()
        var quit = Find.shown(window.contentItem, "quitButton")
        mouseClick(quit)
        verify(window.visible, "no close while the operation runs")
        cvorKey.changeBusy(false)
        mouseClick(Find.shown(window.contentItem, "minButton"))
        tryCompare(window, "visibility", Window.Minimized)
        window.showNormal()
        mouseClick(quit)
        verify(!window.visible, "closed")
    }

    // The start screen's minimise and quit are reached by Tab with their mark, and pressed by
    // Return as by the pointer.
    function test_start_screen_buttons_by_the_keys_data() {
        return [{ tag: "minimise", button: "minButton",
                  pressed: function() { return window.visibility === Window.Minimized } },
                { tag: "quit", button: "quitButton",
                  pressed: function() { return !window.visible } }]
    }

    function test_start_screen_buttons_by_the_keys(data) {
        tryCompare(window, "active", true)
        compare(screen(), "NoneKey.qml")
        var control = Find.shown(window.contentItem, data.button)
        for (var i = 0; i < 10 && !control.activeFocus; ++i) {
            heldKey.press(window, Qt.Key_Tab)
            heldKey.release(window, Qt.Key_Tab)
        }
        verify(FocusMarks.shows(control), data.button + " reached by Tab, with its mark")
        verify(!data.pressed(), "not pressed before the key")
        heldKey.press(window, Qt.Key_Return)
        heldKey.release(window, Qt.Key_Return)
        tryVerify(data.pressed, 5000, "Return pressed it")
    }

    // The verification runs in the busy state, which lasts into the main screen it brings (the
    // rows, a recovery): the screen shows the overlay from its first frame, and takes no click
    // that the model would refuse.
    function test_main_screen_made_while_busy_shows_the_overlay_data() {
        return [{ tag: "busy since the verification", busy: true },
                { tag: "idle", busy: false }]
    }

    function test_main_screen_made_while_busy_shows_the_overlay(data) {
        send([["cvorKey", "changeIsInsert", true, false]])
        cvorKey.changeBusy(data.busy)
        send([["myModel", "changedIsVerifySuccess", true, "000000"]])
        compare(screen(), "MainUI.qml")
        var overlay = Find.child(window.contentItem, "busyOverlay")
        verify(overlay)
        compare(overlay.visible, data.busy)
        cvorKey.changeBusy(false)
        verify(!overlay.visible)
    }

    function showMainScreen() {
        send([["cvorKey", "changeIsInsert", true, false], ["myModel", "changedIsVerifySuccess", true, ""]])
        compare(screen(), "MainUI.qml")
    }

    function openLogView() {
        Find.child(window.contentItem, "pageLoader").item.clickLogBtn()
        var view = Find.child(window.contentItem, "logView")
        tryCompare(view, "opened", true)
        return Find.child(view, "logList")
    }

    // Only the lines in sight are laid out.
    function inSight(list, index) {
        list.forceLayout()
        var item = list.itemAtIndex(index)
        return !!item && item.y + item.height > list.contentY && item.y < list.contentY + list.height
    }

    function lineAt(list, index) {
        list.positionViewAtIndex(index, ListView.Contain)
        verify(inSight(list, index), "line " + index + " in sight")
        return list.itemAtIndex(index).text
    }

    // The window keeps the user log: every line of the run, those told before the first main
    // screen and while the start screen showed again (a device gone in the middle of a switch)
    // included, is in the log view when it opens, newest first.
    function test_log_view_shows_every_line_of_the_run_newest_first() {
        var told = []
        function tell(n, prefix) {
            for (var i = 0; i < n; ++i) {
                var line = prefix + " " + i
                cvorKey.changeLogText(line)
                told.unshift(line)
            }
        }
        tell(3, "before any device")
        showMainScreen()
        tell(30, "main screen")
        send([["cvorKey", "changeIsInsert", false, false]])
        compare(screen(), "NoneKey.qml")
        tell(3, "start screen")
        showMainScreen()
        var list = openLogView()
        compare(list.count, told.length)
        for (var i = told.length - 1; i >= 0; --i)
            compare(lineAt(list, i), told[i])
        list.positionViewAtBeginning()
        compare(lineAt(list, 0), told[0], "back at the newest")
    }

    // Open at the newest line, the view shows each line told meanwhile on top.
    function test_log_view_follows_new_lines_while_open() {
        cvorKey.changeLogText("first")
        showMainScreen()
        var list = openLogView()
        for (var i = 0; i < 30; ++i) {
            cvorKey.changeLogText("while open " + i)
            compare(list.count, i + 2)
            verify(inSight(list, 0), "line " + i + " in sight as it comes")
            compare(list.itemAtIndex(0).text, "while open " + i)
        }
        compare(lineAt(list, 30), "first")
    }

    function test_watching_starts_after_a_second() {
        compare(cvorKey.calls.count("monitorThread"), 0)
        tryVerify(function() { return cvorKey.calls.count("monitorThread") === 1 }, 5000)
        compare(cvorKey.calls.names(), ["monitorThread"])
    }

    function test_screen_data() {
        return [
            { tag: "one device verifies", steps: [["cvorKey", "changeIsInsert", true, false]],
              screen: "NoneKey.qml", verify: 1, rows: 0 },
            { tag: "a repeated pair verifies once",
              steps: [["cvorKey", "changeIsInsert", true, false], ["cvorKey", "changeIsInsert", true, false]],
              screen: "NoneKey.qml", verify: 1, rows: 0 },
            { tag: "two devices verify nothing", steps: [["cvorKey", "changeIsInsert", true, true]],
              screen: "NoneKey.qml", verify: 0, rows: 0 },
            { tag: "success shows the main screen and builds rows",
              steps: [["cvorKey", "changeIsInsert", true, false], ["myModel", "changedIsVerifySuccess", true, "000000"]],
              screen: "MainUI.qml", verify: 1, rows: 1 },
            { tag: "failure stays on the start screen",
              steps: [["cvorKey", "changeIsInsert", true, false], ["myModel", "changedIsVerifySuccess", false, "000803"]],
              screen: "NoneKey.qml", verify: 1, rows: 0 },
            { tag: "success in bootloader mode builds no rows",
              steps: [["cvorKey", "changedIsBootLoaderState", true], ["cvorKey", "changeIsInsert", true, false],
                      ["myModel", "changedIsVerifySuccess", true, "000000"]],
              screen: "MainUI.qml", verify: 1, rows: 0 },
            { tag: "removal brings back the start screen",
              steps: [["cvorKey", "changeIsInsert", true, false], ["myModel", "changedIsVerifySuccess", true, "000000"],
                      ["cvorKey", "changeIsInsert", false, false]],
              screen: "NoneKey.qml", verify: 1, rows: 1 },
            { tag: "a second device brings back the start screen",
              steps: [["cvorKey", "changeIsInsert", true, false], ["myModel", "changedIsVerifySuccess", true, "000000"],
                      ["cvorKey", "changeIsInsert", true, true]],
              screen: "NoneKey.qml", verify: 1, rows: 1 },
            { tag: "the main screen stays while switching",
              steps: [["cvorKey", "changeIsInsert", true, false], ["myModel", "changedIsVerifySuccess", true, "000000"],
                      ["cvorKey", "changeIsSwitching", true], ["cvorKey", "changeIsInsert", false, false]],
              screen: "MainUI.qml", verify: 1, rows: 1 },
            { tag: "switching shows the main screen without a device",
              steps: [["cvorKey", "changeIsSwitching", true]], screen: "MainUI.qml", verify: 0, rows: 0 },
            { tag: "the switch ends without a device",
              steps: [["cvorKey", "changeIsSwitching", true], ["cvorKey", "changeIsSwitching", false]],
              screen: "NoneKey.qml", verify: 0, rows: 0 },
            { tag: "one left of two verifies",
              steps: [["cvorKey", "changeIsInsert", true, true], ["cvorKey", "changeIsInsert", true, false]],
              screen: "NoneKey.qml", verify: 1, rows: 0 },
        ]
    }

    function test_screen(data) {
        send(data.steps)
        compare(screen(), data.screen)
        compare(myModel.calls.count("verifyDeviceThread"), data.verify)
        compare(myModel.calls.count("processDataThread"), data.rows)
    }

    // The start screen tells what is plugged, whichever way the window came to it.
    function test_start_screen_tells_the_devices_data() {
        var verified = [["cvorKey", "changeIsInsert", true, false],
                        ["myModel", "changedIsVerifySuccess", true, "000000"]]
        return [
            { tag: "two at once", steps: [["cvorKey", "changeIsInsert", true, true]], tip: "MoreOne" },
            { tag: "a second beside the verified one",
              steps: verified.concat([["cvorKey", "changeIsInsert", true, true]]), tip: "MoreOne" },
            { tag: "a second during an operation",
              steps: verified.concat([["cvorKey", "changeBusy", true],
                                      ["cvorKey", "changeIsInsert", true, true]]), tip: "MoreOne" },
            { tag: "the verified one removed",
              steps: verified.concat([["cvorKey", "changeIsInsert", false, false]]),
              tip: "BeforInsertTip" },
        ]
    }

    function test_start_screen_tells_the_devices(data) {
        send(data.steps)
        compare(screen(), "NoneKey.qml")
        compare(Find.child(window.contentItem, "tipText").text, myModel.getText(data.tip))
    }

    function test_update_offers_reach_the_screen() {
        var loader = Find.child(window.contentItem, "mainLoader")
        send([["cvorKey", "changedIsBootLoaderState", true], ["myModel", "isCosNeedUpdateSignal", true],
              ["myModel", "isBlueToothNeedUpdateSignal", true]])
        verify(loader.isBootLoader)
        verify(loader.isCosNeedUpdate)
        verify(loader.isBlueTootNeedUpdate)
        myModel.isBlueToothNeedUpdateSignal(false)
        verify(!loader.isBlueTootNeedUpdate)
    }
}
