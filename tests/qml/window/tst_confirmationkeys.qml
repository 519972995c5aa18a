import QtQuick 2.15
import QtQuick.Window 2.15
import QtTest 1.2
import "../framework"
import "../framework/find.js" as Find

// The keys that answer a dialog, in a window like the program's: Return, Enter and Space answer
// with the button that carries the focus mark, and a held key, however its repeats come, never
// answers the dialog it opened; only a press made after it was let go does.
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

    readonly property var confirmations: [
        { tag: "Uninstall", row: "appletRowBTC", button: "uninstallButton",
          call: "deleteScriptThread" },
        { tag: "Update", row: "appletRowBTC", button: "updateButton", call: "updateScriptThread" },
        { tag: "Install", tab: "tab1", row: "appletRowETH", button: "installButton",
          call: "installScriptThread" },
    ]

    readonly property var repeatKinds: [
        { tag: "repeats flagged", flagged: true },
        { tag: "repeats unflagged, as under load", flagged: false },
    ]

    TestCase {
        id: test
        name: "ConfirmationKeys"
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

        // The row's button of the confirmation, on its tab.
        function rowButton(confirmation) {
            if (confirmation.tab) {
                mouseClick(Find.child(page(), confirmation.tab))
                tryCompare(Find.child(page(), "swipeView").contentItem, "contentX", 780)
            }
            return Find.child(Find.child(page(), confirmation.row), confirmation.button)
        }

        // Tab until the control has the keys.
        function tabTo(control) {
            for (var i = 0; i < 20 && !control.activeFocus; ++i)
                keyClick(Qt.Key_Tab)
            verify(control.activeFocus, control.objectName + " reached by Tab")
        }

        function test_keys_answer_with_the_marked_button_data() {
            var marks = [
                { tag: "none marked", tabs: 0, answer: "confirmOkButton" },
                { tag: "Cancel marked", tabs: 1, answer: "confirmCancelButton" },
                { tag: "OK marked", tabs: 2, answer: "confirmOkButton" },
            ]
            var keys = [
                { tag: "Return", key: Qt.Key_Return },
                { tag: "Enter", key: Qt.Key_Enter },
                { tag: "Space", key: Qt.Key_Space },
            ]
            var out = []
            for (var c of confirmations)
                for (var m of marks)
                    for (var k of keys)
                        out.push({ tag: c.tag + ", " + m.tag + ", " + k.tag, confirmation: c,
                                   tabs: m.tabs, answer: m.answer, key: k.key })
            return out
        }

        function test_keys_answer_with_the_marked_button(data) {
            show()
            // A click gives the dialog no mark to start with.
            mouseClick(rowButton(data.confirmation))
            var confirm = Find.child(page(), "confirmPopup")
            tryCompare(confirm, "opened", true)
            for (var t = 0; t < data.tabs; ++t)
                keyClick(Qt.Key_Tab)
            var answer = Find.child(confirm.contentItem, data.answer)
            verify(answer.activeFocus, data.answer + " has the keys")
            keyClick(data.key)
            tryCompare(confirm, "visible", false)
            compare(myModel.calls.count(data.confirmation.call),
                    data.answer === "confirmOkButton" ? 1 : 0)
        }

        // Cancel pressed, the pointer moved off it and let go outside: the user changed their
        // mind and Cancel is not answered. It keeps the keys from the press, without a mark, so
        // Return and Enter answer with OK, as while nothing is marked.
        function test_return_after_cancel_let_go_outside_data() {
            var out = []
            for (var c of confirmations)
                for (var key of ["Return", "Enter"])
                    out.push({ tag: c.tag + ", " + key, confirmation: c,
                               key: key === "Return" ? Qt.Key_Return : Qt.Key_Enter })
            return out
        }

        function test_return_after_cancel_let_go_outside(data) {
            show()
            mouseClick(rowButton(data.confirmation))
            var confirm = Find.child(page(), "confirmPopup")
            tryCompare(confirm, "opened", true)
            var cancel = Find.child(confirm.contentItem, "confirmCancelButton")
            // Outside the button, above it in the dialog's text.
            var off = cancel.mapFromItem(confirm.contentItem, cancel.width / 2, 4)
            mousePress(cancel, cancel.width / 2, cancel.height / 2)
            mouseMove(cancel, off.x, off.y, -1, Qt.LeftButton)
            mouseRelease(cancel, off.x, off.y)
            verify(confirm.opened, "Cancel let go outside answers nothing")
            verify(cancel.activeFocus, "Cancel has the keys from the press")
            // Apart from the row before's key, which the test library may stamp alike.
            heldKey.press(window, data.key)
            heldKey.release(window, data.key)
            tryCompare(confirm, "visible", false)
            compare(myModel.calls.count(data.confirmation.call), 1, "OK answered")
        }

        function test_held_space_does_not_answer_the_confirmation_data() {
            var out = []
            for (var c of confirmations)
                for (var r of repeatKinds)
                    out.push({ tag: c.tag + ", " + r.tag, confirmation: c, flagged: r.flagged })
            return out
        }

        function test_held_space_does_not_answer_the_confirmation(data) {
            show()
            tabTo(rowButton(data.confirmation))
            var confirm = Find.child(page(), "confirmPopup")
            heldKey.hold(window, Qt.Key_Space, 8, data.flagged)
            tryCompare(confirm, "opened", true)
            compare(myModel.calls.count(data.confirmation.call), 0, "the held key answered nothing")
            verify(confirm.opened, "the confirmation waits")
            // A fresh press answers it: its first control is OK.
            heldKey.press(window, Qt.Key_Space)
            heldKey.release(window, Qt.Key_Space)
            compare(myModel.calls.count(data.confirmation.call), 1, "a fresh press answers it")
            tryCompare(confirm, "visible", false)
        }

        // The update tip opens by itself, at the end of a verification, maybe under a key held
        // meanwhile: the key's repeats neither answer it (Return, Enter: OK; Escape: its OK too)
        // nor reach what lies behind it.
        function test_key_held_as_the_update_tip_opens_data() {
            var keys = [
                { tag: "Return", key: Qt.Key_Return },
                { tag: "Enter", key: Qt.Key_Enter },
                { tag: "Space", key: Qt.Key_Space },
                { tag: "Escape", key: Qt.Key_Escape },
            ]
            var out = []
            for (var k of keys)
                for (var r of repeatKinds)
                    out.push({ tag: k.tag + ", " + r.tag, key: k.key, flagged: r.flagged })
            return out
        }

        function test_key_held_as_the_update_tip_opens(data) {
            show()
            var tip = Find.child(window.screen, "updateTip")
            heldKey.press(window, data.key)
            cvorKey.showTipUpdate()
            tryCompare(tip, "opened", true)
            heldKey.repeat(window, data.key, 8, data.flagged)
            heldKey.release(window, data.key)
            compare(myModel.calls.count("closeTipUpdate"), 0, "the held key answered nothing")
            verify(tip.opened)
            heldKey.press(window, data.key)
            heldKey.release(window, data.key)
            compare(myModel.calls.count("closeTipUpdate"), 1, "a fresh press answers it")
        }
    }
}
