import QtQuick 2.15
import QtQuick.Window 2.15
import QtTest 1.2
import "../framework"
import "../framework/find.js" as Find

// A key held down, with the auto-repeats a keyboard sends, in a window like the program's: the
// held key opens the confirmation, but only a press made after it opened answers it.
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

    TestCase {
        id: test
        name: "HeldKey"
        when: windowShown

        property var window: null

        function page() { return Find.child(window.screen, "pageLoader").item }

        function show() {
            myModel.calls.clear()
            myModel.setRows([entry("b1", "BTC", "update", "1.0.21", "1.0.22"),
                             entry("e3", "ETH", "none", "none", "1.1.0")])
            window = createTemporaryObject(windowComponent, test)
            tryCompare(window, "active", true)
            tryVerify(function() { return Find.child(window.screen, "navEntry2") !== null })
            var swipe = Find.child(page(), "swipeView")
            tryCompare(swipe.itemAt(1), "x", swipe.width)
        }

        // Tab until the control has the keys.
        function tabTo(control) {
            for (var i = 0; i < 20 && !control.activeFocus; ++i)
                keyClick(Qt.Key_Tab)
            verify(control.activeFocus, control.objectName + " reached by Tab")
        }

        function test_held_space_does_not_answer_the_confirmation_data() {
            return [
                { tag: "Uninstall", row: "appletRowBTC", button: "uninstallButton",
                  call: "deleteScriptThread" },
                { tag: "Install", tab: "tab1", row: "appletRowETH", button: "installButton",
                  call: "installScriptThread" },
            ]
        }

        function test_held_space_does_not_answer_the_confirmation(data) {
            show()
            if (data.tab) {
                mouseClick(Find.child(page(), data.tab))
                tryCompare(Find.child(page(), "swipeView").contentItem, "contentX", 780)
            }
            var button = Find.child(Find.child(page(), data.row), data.button)
            tabTo(button)
            var confirm = Find.child(page(), "confirmPopup")
            heldKey.hold(window, Qt.Key_Space, 8)
            tryCompare(confirm, "opened", true)
            compare(myModel.calls.count(data.call), 0, "the held key answered nothing")
            verify(confirm.opened, "the confirmation waits")
            // A fresh press answers it: its first control is OK.
            keyClick(Qt.Key_Space)
            compare(myModel.calls.count(data.call), 1, "a fresh press answers it")
            tryCompare(confirm, "visible", false)
        }

        // The update tip opens by itself, at the end of a verification, maybe under a key held
        // meanwhile: the key's repeats neither answer it (Return, Enter: OK; Escape: its OK too)
        // nor reach what lies behind it.
        function test_key_held_as_the_update_tip_opens_data() {
            return [
                { tag: "Return", key: Qt.Key_Return },
                { tag: "Enter", key: Qt.Key_Enter },
                { tag: "Space", key: Qt.Key_Space },
                { tag: "Escape", key: Qt.Key_Escape },
            ]
        }

        function test_key_held_as_the_update_tip_opens(data) {
            show()
            var tip = Find.child(window.screen, "updateTip")
            heldKey.press(window, data.key)
            cvorKey.showTipUpdate()
            tryCompare(tip, "opened", true)
            heldKey.repeat(window, data.key, 8)
            heldKey.release(window, data.key)
            compare(myModel.calls.count("closeTipUpdate"), 0, "the held key answered nothing")
            verify(tip.opened)
            keyClick(data.key)
            compare(myModel.calls.count("closeTipUpdate"), 1, "a fresh press answers it")
        }
    }
}
