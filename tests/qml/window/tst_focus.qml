import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15
import QtTest 1.2
import "../framework"
import "../framework/find.js" as Find

// Where the keyboard focus goes when the screen changes under it, with real keys in a window like
// the program's: the main screen's page after the verification, the dialogs over the busy
// overlay, the control a dialog hands the keys back to; and when it shows its mark.
Item {
    id: root
    width: 980
    height: 600

    Component {
        id: windowComponent
        ScreenWindow {}
    }

    readonly property var rows: [{
        aid: "b1", status: "update", keyNewVersion: "1.0.21", serverNewVersion: "1.0.22",
        keyModelData: { appName: "BTC", status: "update", serverNewVersion: "1.0.22", iconURL: "",
                        keyNewVersion: "1.0.21" }
    }]

    TestCase {
        id: test
        name: "Focus"
        when: windowShown

        property var window: null
        property var screen: null

        function reset() {
            myModel.calls.clear()
            cvorKey.calls.clear()
            cvorKey.calls.setAnswer("getBootLoaderCurrentState", "2000")
            myModel.setRows(root.rows)
        }

        function show(props) {
            reset()
            window = createTemporaryObject(windowComponent, test, props)
            tryCompare(window, "active", true)
            screen = window.screen
            tryVerify(function() { return Find.child(screen, "navEntry2") !== null })
        }

        // The program's own window, turning from the start screen to the main screen.
        function showVerified() {
            reset()
            var component = Qt.createComponent("qrc:/main.qml")
            compare(component.status, Component.Ready, component.errorString())
            window = createTemporaryObject(component, test)
            tryCompare(window, "active", true)
            var loader = Find.child(window.contentItem, "mainLoader")
            // As the model reports a verification and the row building after it.
            cvorKey.changeIsInsert(true, false)
            cvorKey.changeBusy(true)
            myModel.isBlueToothNeedUpdateSignal(true)
            myModel.changedIsVerifySuccess(true, "000000")
            tryVerify(function() { return loader.item && loader.item.objectName === "mainUI" })
            screen = loader.item
            cvorKey.changeBusy(true)
            myModel.emitDataChanged()
            cvorKey.changeBusy(false)
            tryVerify(function() { return Find.child(screen, "navEntry2") !== null })
        }

        function page() { return Find.child(screen, "pageLoader") }
        function innerPage() {
            var item = page().item
            return item.item !== undefined ? item.item : item
        }
        function focused() { return window.activeFocusItem }

        function within(item, around) {
            for (; item; item = item.parent)
                if (item === around)
                    return true
            return false
        }

        // The mark of the control with the keys: a FocusMark beside or inside it.
        function marked() {
            var item = focused()
            for (var around = item; around; around = around.parent)
                for (var i = 0; i < around.children.length; ++i) {
                    var c = around.children[i]
                    if (c.spread !== undefined && c.control === item)
                        return c.visible
                }
            return false
        }

        function click(item) {
            verify(item && item.visible, item ? item.objectName : "no item")
            mouseClick(item)
            mouseMove(window.contentItem, 100, 20)
        }

        function tab(backwards) {
            if (backwards)
                keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
            else
                keyClick(Qt.Key_Tab)
        }

        // closeTip: how the update tip goes; entry: a navigation click before the keys.
        function test_verified_screen_takes_tab_at_once_data() {
            var out = []
            for (var backwards of [false, true]) {
                var key = backwards ? ", Shift+Tab" : ", Tab"
                out.push({ tag: "no update tip" + key, backwards: backwards })
                out.push({ tag: "update tip closed by a click" + key, closeTip: "click",
                           backwards: backwards })
                out.push({ tag: "update tip closed by Return" + key, closeTip: "Return",
                           backwards: backwards })
                out.push({ tag: "Bluetooth entry clicked" + key, entry: "navEntry2",
                           backwards: backwards })
            }
            return out
        }

        function test_verified_screen_takes_tab_at_once(data) {
            showVerified()
            if (data.closeTip) {
                cvorKey.showTipUpdate()
                var tip = Find.child(screen, "updateTip")
                tryCompare(tip, "opened", true)
                if (data.closeTip === "click")
                    click(Find.child(tip.contentItem, "okButton"))
                else
                    keyClick(Qt.Key_Return)
                compare(myModel.calls.count("closeTipUpdate"), 1)
                cvorKey.closeTipUpdate()
                tryCompare(tip, "visible", false)
            }
            if (data.entry) {
                click(Find.child(screen, data.entry))
                compare(screen.currentPage, "BlueToothManager.qml")
            }
            verify(within(focused(), page()), "the shown page has the keys")
            tab(data.backwards)
            // The navigation and the window's own buttons come after the page's controls, and
            // Shift+Tab reaches the window's quit first.
            if (data.backwards)
                compare(focused().objectName, "quitButton")
            else
                verify(focused().activeFocusOnTab && within(focused(), innerPage()),
                       "a control of the page has the keys, not " + focused())
            verify(marked(), "and shows its mark")
        }

        // Starts the Bluetooth update by clicks; the device takes the first command.
        function startBluetoothUpdate() {
            show({ isBlueTootNeedUpdate: true })
            click(Find.child(screen, "navEntry2"))
            click(Find.child(innerPage(), "startUpdateButton"))
            cvorKey.changeBusy(true)
            var startTip = Find.child(innerPage(), "startUpdateTip")
            tryCompare(startTip, "opened", true)
            cvorKey.okIsClick()
            tryCompare(startTip, "visible", false)
        }

        // The pairing tip after a successful update, whether the busy state ends before it opens,
        // while it is open, or only once it is closed.
        function test_pairing_tip_takes_the_keys_data() {
            var orders = [
                { tag: "opens while busy", signals: ["success"] },
                { tag: "busy ends before it opens", signals: ["idle", "success"] },
                { tag: "busy ends while it is open", signals: ["success", "idle"] },
            ]
            var presses = [
                { tag: "Return", key: Qt.Key_Return, closes: true },
                { tag: "Enter", key: Qt.Key_Enter, closes: true },
                { tag: "Escape", key: Qt.Key_Escape, closes: true },
                { tag: "Tab", key: Qt.Key_Tab, closes: false },
                { tag: "Shift+Tab", key: Qt.Key_Backtab, modifiers: Qt.ShiftModifier, closes: false },
            ]
            var out = []
            for (var o of orders)
                for (var p of presses)
                    out.push({ tag: o.tag + ", " + p.tag, signals: o.signals, key: p.key,
                               modifiers: p.modifiers || Qt.NoModifier, closes: p.closes })
            return out
        }

        function test_pairing_tip_takes_the_keys(data) {
            startBluetoothUpdate()
            var tip = Find.child(page(), "repairTip")
            for (var s of data.signals)
                if (s === "success")
                    cvorKey.isOperatorSuccess(true)
                else
                    cvorKey.changeBusy(false)
            tryCompare(tip, "opened", true)
            var ok = Find.child(tip.contentItem, "okButton")
            tryVerify(function() { return within(focused(), tip.contentItem.parent) }, 5000,
                      "the tip has the keys")
            keyClick(data.key, data.modifiers)
            if (data.closes) {
                tryCompare(tip, "visible", false)
                compare(myModel.calls.count("blueToothFinishThread"), 1, "its closing ends the road")
                // As the model ends it: the applet page, the busy state over.
                myModel.jumpToApplicationPage()
                cvorKey.changeBusy(false)
                tryCompare(screen, "currentPage", "PageAppList.qml")
                verify(within(focused(), page()), "the applet page has the keys")
                keyClick(Qt.Key_Tab)
                verify(focused().activeFocusOnTab && within(focused(), page()), "Tab reaches its control")
                verify(marked(), "marked")
                return
            }
            verify(ok.activeFocus, "Tab stays on its OK")
            verify(marked(), "which shows its mark")
            verify(tip.opened)
            compare(myModel.calls.count("blueToothFinishThread"), 0)
        }

        // The busy overlay goes while a dialog that opened meanwhile is open: the dialog gets the
        // keys, nothing under it does.
        function test_overlay_goes_under_an_open_dialog_data() {
            var opens = [
                { tag: "update tip", popup: "updateTip", ok: "closeTipUpdate",
                  open: function() { cvorKey.showTipUpdate() } },
                { tag: "recovery popup", popup: "globalMessageBox", ok: "",
                  open: function() { myModel.recoveringAppName("BTC") } },
            ]
            var presses = [
                { tag: "Space", key: Qt.Key_Space },
                { tag: "Return", key: Qt.Key_Return },
                { tag: "Tab, Space", tabs: 1, key: Qt.Key_Space },
            ]
            var out = []
            for (var o of opens)
                for (var p of presses)
                    out.push({ tag: o.tag + ", " + p.tag, opening: o, tabs: p.tabs || 0, key: p.key })
            return out
        }

        function test_overlay_goes_under_an_open_dialog(data) {
            show({})
            var update = Find.child(Find.child(page().item, "appletRowBTC"), "updateButton")
            click(update)
            var confirm = Find.child(page().item, "confirmPopup")
            click(Find.child(confirm.contentItem, "confirmCancelButton"))
            tryCompare(confirm, "visible", false)
            verify(update.activeFocus, "the row's button had the keys")
            myModel.calls.clear()
            cvorKey.changeBusy(true)
            data.opening.open()
            var popup = Find.child(screen, data.opening.popup)
            tryCompare(popup, "opened", true)
            cvorKey.changeBusy(false)
            tryVerify(function() { return within(focused(), popup.contentItem.parent) }, 5000,
                      "the dialog has the keys")
            for (var t = 0; t < data.tabs; ++t)
                keyClick(Qt.Key_Tab)
            keyClick(data.key)
            verify(!confirm.visible, "no confirmation over the dialog")
            var asked = myModel.calls.names().filter(function(n) { return !n.startsWith("get") })
            // Space and Return both press the update tip's OK, its only control.
            compare(asked, data.opening.ok !== "" ? [data.opening.ok] : [],
                    "nothing asked but what the dialog's OK asks")
            verify(popup.opened)
        }

        // A dialog opened from a control gives it the keys back on closing; with its mark when a
        // key closed the dialog, without when a click did.
        function test_dialog_gives_the_keys_back_data() {
            var openers = [
                { tag: "confirmation", tabs: 4, control: "updateButton", popup: "confirmPopup",
                  close: { "Escape": Qt.Key_Escape, "click": "confirmCancelButton" } },
                { tag: "log view", tabs: 3, control: "logButton", popup: "logView",
                  close: { "Escape": Qt.Key_Escape, "Return": Qt.Key_Return, "click": "logOkButton" } },
            ]
            var out = []
            for (var o of openers)
                for (var how of ["Space", "click"])
                    for (var c in o.close)
                        out.push({ tag: o.tag + ", opened by " + how + ", closed by " + c, opener: o,
                                   openByKey: how === "Space", closeBy: o.close[c],
                                   mark: c !== "click" })
            return out
        }

        function test_dialog_gives_the_keys_back(data) {
            show({})
            var o = data.opener
            var control = o.control === "logButton" ? Find.child(page().item, "logButton")
                    : Find.child(Find.child(page().item, "appletRowBTC"), o.control)
            if (data.openByKey) {
                for (var t = 0; t < o.tabs; ++t)
                    keyClick(Qt.Key_Tab)
                verify(control.activeFocus, o.control + " reached by Tab")
                keyClick(Qt.Key_Space)
            } else {
                click(control)
            }
            var popup = o.popup === "logView" ? Find.child(screen, "logView")
                                              : Find.child(page().item, o.popup)
            tryCompare(popup, "opened", true)
            if (typeof data.closeBy === "string")
                click(Find.child(popup.contentItem, data.closeBy))
            else
                keyClick(data.closeBy)
            tryCompare(popup, "visible", false)
            tryVerify(function() { return control.activeFocus }, 5000, "the keys are back on " + o.control)
            compare(marked(), data.mark, "the mark")
        }

        // One control only: Tab keeps it, and it shows its mark even when it had the keys without.
        function test_tab_marks_a_lone_control_data() {
            var out = []
            for (var backwards of [false, true]) {
                var key = backwards ? ", Shift+Tab" : ", Tab"
                out.push({ tag: "update tip" + key, tip: "updateTip", backwards: backwards })
                out.push({ tag: "pairing tip" + key, tip: "repairTip", backwards: backwards })
            }
            return out
        }

        function test_tab_marks_a_lone_control(data) {
            show({ isBlueTootNeedUpdate: true })
            if (data.tip === "updateTip") {
                cvorKey.showTipUpdate()
                tryCompare(Find.child(screen, "updateTip"), "opened", true)
            } else if (data.tip === "repairTip") {
                click(Find.child(screen, "navEntry2"))
                var tip = Find.child(page(), "repairTip")
                cvorKey.isOperatorSuccess(true)
                tryCompare(tip, "opened", true)
            }
            verify(focused().activeFocusOnTab, "a control has the keys")
            verify(!marked(), "without a mark before the key")
            var control = focused()
            tab(data.backwards)
            verify(control.activeFocus, "the lone control keeps the keys")
            verify(marked(), "and shows its mark")
        }

        // The overlay gives the keys back where they were, with their mark, only to a control
        // that is still shown, else to the page.
        function test_overlay_gives_the_keys_back_data() {
            return [
                { tag: "a row's button reached by Tab", tabs: 4, back: true },
                { tag: "a row's button reached by Shift+Tab", backtabs: 7, back: true },
                { tag: "the firmware OK hidden meanwhile", cos: true, prepare: ["navEntry1", "confirmBox"],
                  tabs: 1, hide: function() { window.isCosNeedUpdate = false }, back: false },
            ]
        }

        function test_overlay_gives_the_keys_back(data) {
            show({ isCosNeedUpdate: !!data.cos })
            for (var name of data.prepare || [])
                click(name.startsWith("navEntry") ? Find.child(screen, name) : Find.child(innerPage(), name))
            for (var t = 0; t < (data.tabs || 0); ++t)
                keyClick(Qt.Key_Tab)
            for (var b = 0; b < (data.backtabs || 0); ++b)
                keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
            var control = focused()
            verify(control.activeFocusOnTab && marked(), "a control has the keys with its mark")
            cvorKey.changeBusy(true)
            verify(!control.activeFocus, "the overlay holds the keys")
            if (data.hide)
                data.hide()
            cvorKey.changeBusy(false)
            tryVerify(function() { return !within(focused(), Find.child(screen, "busyOverlay")) }, 5000,
                      "the overlay lets the keys go")
            if (data.back) {
                verify(control.activeFocus, "the keys are back on " + control.objectName)
                verify(marked(), "with its mark")
                return
            }
            verify(!control.visible, "hidden meanwhile")
            verify(focused() !== control && focused().visible, "the keys are on something shown")
            verify(within(focused(), page()), "the page has the keys")
            // The up-to-date view has no control for Tab: it stays on what is shown.
            tab(false)
            verify(focused().visible, "Tab reaches nothing hidden")
        }

        // Escape in a tip without Cancel, opened by a click, does nothing; once the device's
        // answer closes the tip, the button that opened it has the keys back without a mark.
        function test_escape_in_a_tip_without_cancel_data() {
            return [
                { tag: "switch tip", cos: true, entry: "navEntry1", tip: "globalTips",
                  open: function() {
                      click(Find.child(innerPage(), "confirmBox"))
                      var ok = Find.child(Find.child(innerPage(), "updateView"), "okButton")
                      click(ok)
                      return ok
                  }, answer: function() { cvorKey.userCancelSignal() } },
                { tag: "Bluetooth start tip", blue: true, entry: "navEntry2", tip: "startUpdateTip",
                  open: function() {
                      var start = Find.child(innerPage(), "startUpdateButton")
                      click(start)
                      return start
                  }, answer: function() { cvorKey.okIsClick() } },
            ]
        }

        function test_escape_in_a_tip_without_cancel(data) {
            show({ isCosNeedUpdate: !!data.cos, isBlueTootNeedUpdate: !!data.blue })
            click(Find.child(screen, data.entry))
            var opener = data.open()
            var tip = Find.child(innerPage(), data.tip)
            tryCompare(tip, "opened", true)
            warningLog.take()
            keyClick(Qt.Key_Escape)
            compare(warningLog.take(), [], "no warning")
            verify(tip.opened, "Escape closes nothing")
            data.answer()
            tryCompare(tip, "visible", false)
            tryVerify(function() { return opener.activeFocus }, 5000, "the keys are back")
            verify(!marked(), "without a mark")
        }

        // The navigation entries by keys: Tab reaches each, marked, and Space or Return opens its
        // page (starting from another page, so that each opening is seen).
        function test_navigation_entries_by_keys_data() {
            var pages = ["PageAppList.qml", "PageCosManager.qml", "BlueToothManager.qml"]
            var out = []
            for (var i = 0; i < 3; ++i)
                for (var key of ["Space", "Return", "Enter"])
                    out.push({ tag: "navEntry" + i + ", " + key, entry: i, page: pages[i],
                               from: i === 0 ? "navEntry1" : "",
                               key: key === "Space" ? Qt.Key_Space
                                    : key === "Return" ? Qt.Key_Return : Qt.Key_Enter })
            return out
        }

        function test_navigation_entries_by_keys(data) {
            show({})
            if (data.from)
                click(Find.child(screen, data.from))
            var entry = Find.child(screen, "navEntry" + data.entry)
            for (var t = 0; t < 30 && focused() !== entry; ++t)
                tab(false)
            verify(focused() === entry, "Tab reaches the entry")
            verify(marked(), "marked")
            keyClick(data.key)
            compare(screen.currentPage, data.page)
            verify(within(focused(), page()), "the page opened has the keys")
        }
    }
}
