import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15
import QtTest 1.2
import "../framework"
import "../framework/find.js" as Find

// The keyboard on the main screen, with real keys in a window like the program's: the busy
// overlay holds it while an operation runs, and Tab reaches every control the pointer can use
// and only those, shown and marked.
Item {
    id: root
    width: 980
    height: 600

    Component {
        id: windowComponent
        ScreenWindow {}
    }

    function entry(aid, name, status, keyVersion, serverVersion) {
        return {
            aid: aid, status: status, keyNewVersion: keyVersion, serverNewVersion: serverVersion,
            keyModelData: { appName: name, status: status, serverNewVersion: serverVersion,
                            iconURL: "", keyNewVersion: keyVersion }
        }
    }

    readonly property var rows: [
        entry("b1", "BTC", "update", "1.0.21", "1.0.22"),
        entry("u2", "U2F", "latest", "1.0.1", "1.0.1"),
        entry("e3", "ETH", "none", "none", "1.1.0")
    ]

    TestCase {
        id: test
        name: "Keyboard"
        when: windowShown

        property var window: null
        property var screen: null

        // The screen's own overlay, not one of its pages' popup hosts.
        function overlayOf(screen) {
            for (var i = 0; i < screen.children.length; ++i)
                if (screen.children[i].objectName === "busyOverlay")
                    return screen.children[i]
            return null
        }

        function page() { return Find.child(screen, "pageLoader").item }
        // The firmware and Bluetooth entries load a loader that holds the page itself.
        function innerPage() { return page().item !== undefined ? page().item : page() }

        // What the screen asked of the model and the controller, reads left out.
        function actions() {
            var out = []
            for (var calls of [myModel.calls, cvorKey.calls]) {
                // By index: a for-of over a list from C++ now and then crashed this Qt's engine.
                var names = calls.names()
                for (var i = 0; i < names.length; ++i)
                    if (!names[i].startsWith("get"))
                        out.push(names[i])
            }
            return out
        }

        function shownPopups() {
            var overlay = window.overlay
            var n = 0
            for (var i = 0; i < overlay.children.length; ++i)
                n += overlay.children[i].visible ? 1 : 0
            return n
        }

        function state() {
            var swipe = Find.child(innerPage(), "swipeView")
            return { actions: actions(), popups: shownPopups(), page: screen.currentPage,
                     entry: screen.myCurrentValue, item: innerPage(),
                     tab: swipe ? swipe.currentIndex : -1 }
        }

        function click(item) {
            verify(item && item.visible, item ? item.objectName : "no item")
            mouseClick(item)
            // Away from the button, so no tool tip comes up by itself.
            mouseMove(screen, 100, 20)
        }

        function confirm() {
            var popup = Find.child(page(), "confirmPopup")
            tryCompare(popup, "opened", true)
            click(Find.child(popup.contentItem, "confirmOkButton"))
            tryCompare(popup, "visible", false)
        }

        function appletButton(name, button) {
            return Find.child(Find.child(page(), "appletRow" + name), button)
        }

        // Each operation as a user starts it, and what the device answers while it runs; the
        // model's busy signal comes in between.
        readonly property var operations: [
            { tag: "Install", call: "installScriptThread", start: function() {
                click(Find.child(page(), "tab1"))
                tryCompare(Find.child(page(), "swipeView").contentItem, "contentX", 780)
                click(appletButton("ETH", "installButton"))
                confirm()
            } },
            { tag: "Update", call: "updateScriptThread", start: function() {
                click(appletButton("BTC", "updateButton"))
                confirm()
            } },
            { tag: "Uninstall", call: "deleteScriptThread", start: function() {
                click(appletButton("BTC", "uninstallButton"))
                confirm()
            } },
            { tag: "firmware switch", call: "convertScriptThread", cos: true, start: function() {
                click(Find.child(screen, "navEntry1"))
                click(Find.child(innerPage(), "confirmBox"))
                click(Find.child(Find.child(innerPage(), "updateView"), "okButton"))
                tryCompare(Find.child(innerPage(), "globalTips"), "opened", true)
            }, answer: function() {
                // The device's answer closes the tip while the switch goes on.
                var tips = Find.child(innerPage(), "globalTips")
                cvorKey.isOperatorSuccess(true)
                tryCompare(tips, "visible", false)
            } },
            { tag: "Start updating", call: "cosUpdateScriptThread", boot: true, start: function() {
                click(Find.child(innerPage(), "startUpdateButton"))
            } },
            { tag: "Switch back", call: "convertScriptThread", boot: true, start: function() {
                click(Find.child(innerPage(), "switchBackButton"))
            } },
            { tag: "Bluetooth update", call: "toothUpdateScriptThread", blue: true, start: function() {
                click(Find.child(screen, "navEntry2"))
                click(Find.child(innerPage(), "startUpdateButton"))
                tryCompare(Find.child(innerPage(), "startUpdateTip"), "opened", true)
            }, answer: function() {
                // The device took the first command: the tip goes, the update goes on.
                var tip = Find.child(innerPage(), "startUpdateTip")
                cvorKey.okIsClick()
                tryCompare(tip, "visible", false)
            } }
        ]

        function test_busy_keys_reach_nothing_data() {
            var space = [Qt.Key_Space, Qt.NoModifier]
            var presses = [
                { tag: "Space", keys: [space] },
                { tag: "Return", keys: [[Qt.Key_Return, Qt.NoModifier]] },
                { tag: "Escape", keys: [[Qt.Key_Escape, Qt.NoModifier]] },
                { tag: "Space, Return", keys: [space, [Qt.Key_Return, Qt.NoModifier]] },
            ]
            for (var k = 1; k <= 4; ++k) {
                var tabs = []
                var backtabs = []
                for (var i = 0; i < k; ++i) {
                    tabs.push([Qt.Key_Tab, Qt.NoModifier])
                    backtabs.push([Qt.Key_Backtab, Qt.ShiftModifier])
                }
                presses.push({ tag: "Tab x" + k + ", Space", keys: tabs.concat([space]) })
                presses.push({ tag: "Shift+Tab x" + k + ", Space", keys: backtabs.concat([space]) })
            }
            var out = []
            for (var op of operations)
                for (var p of presses)
                    out.push({ tag: op.tag + ": " + p.tag, operation: op, keys: p.keys })
            return out
        }

        function show(op) {
            myModel.calls.clear()
            cvorKey.calls.clear()
            cvorKey.calls.setAnswer("getBootLoaderCurrentState", op.state || "2000")
            myModel.setRows(root.rows)
            window = createTemporaryObject(windowComponent, test, {
                isBootLoader: !!op.boot, isCosNeedUpdate: !!op.cos, isBlueTootNeedUpdate: !!op.blue })
            tryCompare(window, "active", true)
            screen = window.screen
            // Laid out: the navigation's entries, and the tabs side by side.
            tryVerify(function() { return Find.child(screen, "navEntry2") !== null })
            var swipe = Find.child(page(), "swipeView")
            if (swipe)
                tryCompare(swipe.itemAt(1), "x", swipe.width)
        }

        function holdsTheKeys(overlay) {
            for (var item = window.activeFocusItem; item; item = item.parent)
                if (item === overlay)
                    return true
            return false
        }

        function test_busy_keys_reach_nothing(data) {
            var op = data.operation
            show(op)
            op.start()
            compare(myModel.calls.count(op.call), 1, op.call)
            var overlay = overlayOf(screen)
            var before = window.activeFocusItem
            cvorKey.changeBusy(true)
            verify(overlay.visible)
            if (op.answer)
                op.answer()
            var started = state()
            verify(holdsTheKeys(overlay), "the overlay has the keys")
            var moves = 0
            var moved = function() { ++moves }
            window.activeFocusItemChanged.connect(moved)
            for (var key of data.keys)
                keyClick(key[0], key[1])
            window.activeFocusItemChanged.disconnect(moved)
            compare(moves, 0, "the keys never left the overlay")
            var now = state()
            compare(now.actions, started.actions, "nothing asked of the model or the device")
            compare(now.popups, started.popups, "nothing opened")
            compare(now.page, started.page, "the same page")
            compare(now.entry, started.entry, "the same entry")
            verify(now.item === started.item, "the page is not replaced")
            compare(now.tab, started.tab, "the same tab")

            cvorKey.changeBusy(false)
            tryCompare(overlay, "visible", false)
            if (before && before.visible)
                tryVerify(function() { return window.activeFocusItem === before }, 5000,
                          "the keys go back where they were")
            else
                tryVerify(function() {
                    var item = window.activeFocusItem
                    return !item || !item.activeFocusOnTab
                }, 5000, "the keys are on no control")
        }

        // A dialog that opens over the overlay while it is up takes neither the keys nor their
        // shortcuts (the update tip's Return is its OK).
        function test_busy_dialog_opened_meanwhile_gets_no_key_data() {
            var opens = [
                { tag: "recovery popup", popup: "globalMessageBox",
                  open: function() { myModel.recoveringAppName("BTC") } },
                { tag: "update tip", popup: "updateTip", open: function() { cvorKey.showTipUpdate() } }
            ]
            var presses = [
                { tag: "Return", keys: [[Qt.Key_Return, Qt.NoModifier]] },
                { tag: "Tab, Space", keys: [[Qt.Key_Tab, Qt.NoModifier], [Qt.Key_Space, Qt.NoModifier]] },
                { tag: "Shift+Tab, Return",
                  keys: [[Qt.Key_Backtab, Qt.ShiftModifier], [Qt.Key_Return, Qt.NoModifier]] }
            ]
            var out = []
            for (var o of opens)
                for (var p of presses)
                    out.push({ tag: o.tag + ": " + p.tag, popup: o.popup, open: o.open, keys: p.keys })
            return out
        }

        function test_busy_dialog_opened_meanwhile_gets_no_key(data) {
            show({})
            var overlay = overlayOf(screen)
            cvorKey.changeBusy(true)
            data.open()
            var popup = Find.child(screen, data.popup)
            tryCompare(popup, "opened", true)
            tryVerify(function() { return holdsTheKeys(overlay) }, 5000, "the overlay keeps the keys")
            var started = state()
            for (var key of data.keys)
                keyClick(key[0], key[1])
            compare(state().actions, started.actions, "nothing asked of the model or the device")
            verify(popup.opened)
        }

        // What the screen shows, as the digest of its image.
        function picture() {
            var digest = ""
            verify(screen.grabToImage(function(result) { digest = imageDigest.of(result.image) }))
            tryVerify(function() { return digest !== "" }, 5000, "the screen grabbed")
            return digest
        }

        // Shown, inside the window and inside every clipping item around it.
        function onScreen(item) {
            if (!item.visible)
                return false
            for (var around = item; around; around = around.parent) {
                if (around !== window.contentItem && !around.clip)
                    continue
                var p = item.mapToItem(around, item.width / 2, item.height / 2)
                if (p.x < 0 || p.y < 0 || p.x >= around.width || p.y >= around.height)
                    return false
            }
            return true
        }

        // What the pointer can use: a button or a mouse area that is shown, on the screen,
        // enabled, and not a button that does nothing in its state (`usable` false); one inside
        // another counts as the outer one. In the order of the screen's tree.
        function usableControls(item, out) {
            if (!item.visible)
                return out
            var button = item.checkable !== undefined && item.autoRepeat !== undefined
            var area = item.acceptedButtons !== undefined && item.pressAndHoldInterval !== undefined
            if ((button || area) && item.enabled && item.usable !== false && onScreen(item)) {
                out.push(item)
                return out
            }
            for (var i = 0; i < item.children.length; ++i)
                usableControls(item.children[i], out)
            return out
        }

        function names(items) {
            return items.map(function(item) { return nameOf(item) })
        }

        function nameOf(item) {
            if (!item)
                return ""
            for (var row = item; row; row = row.parent)
                if (row.objectName.startsWith("appletRow"))
                    return row.objectName.substring(9) + "." + item.objectName
            return item.objectName !== "" ? item.objectName : String(item)
        }

        // prepare: the clicks before the keys.
        function test_tab_reaches_every_usable_control_data() {
            return [
                { tag: "applet page, Installed tab", prepare: [] },
                { tag: "applet page, Not Installed tab", prepare: ["tab1"] },
                { tag: "firmware page, update offered", cos: true, prepare: ["navEntry1"] },
                { tag: "firmware page, update offered, ticked", cos: true,
                  prepare: ["navEntry1", "confirmBox"] },
                { tag: "firmware page, up to date", prepare: ["navEntry1"] },
                // No entry opens a page in bootloader mode.
                { tag: "bootloader page", boot: true, prepare: [] },
                { tag: "bootloader page, no firmware to switch back to", boot: true,
                  state: "0000", prepare: [] },
                { tag: "Bluetooth page, update offered", blue: true, prepare: ["navEntry2"] },
                { tag: "Bluetooth page, up to date", prepare: ["navEntry2"] },
            ]
        }

        // Tab from the shown page goes round every usable control once, the page's first, and
        // each shows its mark on the screen; Shift+Tab goes round them the other way.
        function test_tab_reaches_every_usable_control(data) {
            show(data)
            for (var name of data.prepare) {
                click(name.startsWith("navEntry") ? Find.child(screen, name) : Find.child(innerPage(), name))
                if (name === "tab1")
                    tryCompare(Find.child(page(), "swipeView").contentItem, "contentX", 780)
            }
            var controls = usableControls(screen, [])
            verify(controls.length > 0)
            // From the control a click gave the keys, or else from the page's first.
            var from = controls.indexOf(window.activeFocusItem) + 1
            var expected = controls.slice(from).concat(controls.slice(0, from))
            var unmarked = picture()
            var last = unmarked
            var visits = []
            for (var i = 0; i <= expected.length; ++i) {
                keyClick(Qt.Key_Tab)
                var item = window.activeFocusItem
                visits.push(item)
                verify(item && item.activeFocusOnTab, "Tab " + (i + 1) + " reached a control")
                verify(onScreen(item), nameOf(item) + " is on the screen")
                var image = picture()
                verify(image !== last, nameOf(item) + " is marked, and only it")
                last = image
            }
            compare(names(visits), names(expected.concat([expected[0]])), "once round")
            var back = []
            for (var j = 0; j < expected.length; ++j) {
                keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
                back.push(window.activeFocusItem)
            }
            compare(names(back), names(expected.slice().reverse()), "and back")
        }

        // A button that does nothing in its state takes no keys: neither by Tab nor by a click;
        // a grey Update still shows why on hover.
        function test_idle_button_takes_no_keys_data() {
            return [
                { tag: "a grey Update", control: "U2F.updateButton", tip: true },
                { tag: "switch back without firmware to go back to", boot: true, state: "0000",
                  control: "switchBackButton", tip: true },
                { tag: "firmware OK before the tick", cos: true, entry: "navEntry1", control: "okButton" },
                { tag: "an entry in bootloader mode", boot: true, control: "navEntry0" },
            ]
        }

        function test_idle_button_takes_no_keys(data) {
            show(data)
            if (data.entry)
                click(Find.child(screen, data.entry))
            var names = data.control.split(".")
            var control = names.length > 1 ? appletButton(names[0], names[1])
                                           : Find.shown(screen, data.control)
            verify(control.visible)
            var before = window.activeFocusItem
            mouseClick(control)
            verify(!control.activeFocus, "a click gives it no keys")
            verify(window.activeFocusItem === before, "the keys stay where they were")
            for (var i = 0; i < 40; ++i) {
                keyClick(Qt.Key_Tab)
                verify(!control.activeFocus, "Tab " + (i + 1) + " passes it by")
            }
            if (data.tip) {
                mouseMove(control, control.width / 2, control.height / 2)
                tryVerify(function() { return control.isTipShown }, 5000, "its tip on hover")
                mouseMove(screen, 100, 20)
            }
        }

        // A click gives the keys but no mark: the screen looks as before.
        function test_no_mark_after_a_click_data() {
            return [
                { tag: "the shown tab", control: "tab0", clicks: 1 },
                { tag: "the check box, ticked and unticked", control: "confirmBox", cos: true,
                  entry: "navEntry1", clicks: 2 },
            ]
        }

        function test_no_mark_after_a_click(data) {
            show(data)
            if (data.entry)
                click(Find.child(screen, data.entry))
            var names = data.control.split(".")
            var control = names.length > 1 ? appletButton(names[0], names[1])
                                           : Find.child(innerPage(), data.control)
            var before = picture()
            for (var i = 0; i < data.clicks; ++i)
                click(control)
            verify(control.activeFocus, "the click gave it the keys")
            compare(picture(), before, "and no mark")
        }
    }
}
