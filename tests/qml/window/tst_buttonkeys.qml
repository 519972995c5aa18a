import QtQuick 2.15
import QtQuick.Window 2.15
import QtTest 1.2
import "../framework"
import "../framework/find.js" as Find

// Return and Enter on a button of the screen that carries the focus mark press it as Space does,
// in a window like the program's; a key held from before presses nothing, and a button without
// the mark is left to Space and the pointer.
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
        name: "ButtonKeys"
        when: windowShown

        property var window: null
        property var screen: null
        property int closes: 0

        function page() { return Find.child(screen, "pageLoader").item }
        function innerPage() { return page().item !== undefined ? page().item : page() }
        // The shown screen's own log view, not that of a page's popup host.
        function logView() {
            var rightArea = Find.child(screen, "rightArea")
            for (var i = 0; i < rightArea.data.length; ++i)
                if (rightArea.data[i].objectName === "logView")
                    return rightArea.data[i]
            return null
        }
        function confirmation() { return Find.child(page(), "confirmPopup") }
        function rowButton(row, name) { return Find.child(Find.child(page(), "appletRow" + row), name) }

        function show(props) {
            myModel.calls.clear()
            cvorKey.calls.clear()
            cvorKey.calls.setAnswer("getBootLoaderCurrentState", "2000")
            myModel.setRows([entry("b1", "BTC", "update", "1.0.21", "1.0.22"),
                             entry("e3", "ETH", "none", "none", "1.1.0")])
            window = createTemporaryObject(windowComponent, test, props)
            tryCompare(window, "active", true)
            screen = window.screen
            tryVerify(function() { return Find.child(screen, "navEntry2") !== null })
            closes = 0
            window.closing.connect(function(close) { close.accepted = false; ++test.closes })
        }

        function click(item) {
            mouseClick(item)
            mouseMove(screen, 100, 20)
        }

        // Tab until the control has the keys with its mark (a lone control has them already).
        function tabTo(control) {
            for (var i = 0; i < 40 && !(control.activeFocus && hasMark(control)); ++i)
                keyClick(Qt.Key_Tab)
            verify(control.activeFocus, control.objectName + " reached by Tab")
        }

        function hasMark(control) {
            for (var i = 0; i < control.children.length; ++i)
                if (control.children[i].spread !== undefined)
                    return control.children[i].visible
            return false
        }

        function openFailedUpdatePopup() {
            cvorKey.changeBusy(true)
            cvorKey.isOperatorSuccess(false)
            var box = Find.child(innerPage(), "globalMessageBox")
            tryCompare(box, "opened", true)
            cvorKey.changeBusy(false)
            tryVerify(function() { return Find.child(box, "logButton").activeFocus }, 5000,
                      "the popup's Log has the keys")
            return box
        }

        // Each button, how the screen comes to show it, and what its press does.
        readonly property var buttons: [
            { tag: "Install", button: function() {
                click(Find.child(page(), "tab1"))
                tryCompare(Find.child(page(), "swipeView").contentItem, "contentX", 780)
                return rowButton("ETH", "installButton")
            }, pressed: function() { return confirmation().opened }, held: "opens" },
            { tag: "Update", button: function() { return rowButton("BTC", "updateButton") },
              pressed: function() { return confirmation().opened }, held: "opens" },
            { tag: "Uninstall", button: function() { return rowButton("BTC", "uninstallButton") },
              pressed: function() { return confirmation().opened }, held: "opens" },
            { tag: "version information", button: function() {
                return rowButton("BTC", "versionInfoButton")
            }, pressed: function() { return cvorKey.calls.count("Qt.openUrlExternally") === 1 } },
            { tag: "Log", button: function() { return Find.child(page(), "logButton") },
              pressed: function() { return logView().opened }, held: "opens" },
            { tag: "Start updating, bootloader page", props: { isBootLoader: true },
              button: function() { return Find.child(innerPage(), "startUpdateButton") },
              pressed: function() { return myModel.calls.count("cosUpdateScriptThread") === 1 } },
            { tag: "Start updating, Bluetooth page", props: { isBlueTootNeedUpdate: true },
              button: function() {
                  click(Find.child(screen, "navEntry2"))
                  return Find.child(innerPage(), "startUpdateButton")
              }, pressed: function() { return myModel.calls.count("toothUpdateScriptThread") === 1 } },
            { tag: "Log of the failed-update popup", props: { isBootLoader: true },
              button: function() { return Find.child(openFailedUpdatePopup(), "logButton") },
              pressed: function() { return logView().opened }, held: "opens" },
            { tag: "firmware release notes", props: { isCosNeedUpdate: true },
              button: function() {
                  click(Find.child(screen, "navEntry1"))
                  return Find.child(innerPage(), "releaseNotesLink")
              }, pressed: function() { return cvorKey.calls.count("Qt.openUrlExternally") === 1 } },
            { tag: "Help", button: function() { return Find.shown(screen, "helpButton") },
              pressed: function() { return cvorKey.calls.count("Qt.openUrlExternally") === 1 } },
            { tag: "minimise", button: function() { return Find.shown(screen, "minButton") },
              pressed: function() { return window.visibility === Window.Minimized } },
            { tag: "quit", button: function() { return Find.shown(screen, "quitButton") },
              pressed: function() { return test.closes === 1 } },
        ]

        function test_return_presses_the_marked_button_data() {
            var out = []
            for (var b of buttons)
                for (var key of ["Return", "Enter"])
                    out.push({ tag: b.tag + ", " + key, button: b,
                               key: key === "Return" ? Qt.Key_Return : Qt.Key_Enter })
            return out
        }

        function test_return_presses_the_marked_button(data) {
            show(data.button.props || {})
            var control = data.button.button()
            tabTo(control)
            verify(hasMark(control), "marked")
            verify(!data.button.pressed(), "not pressed before the key")
            keyClick(data.key)
            tryVerify(data.button.pressed, 5000, "the key pressed it")
        }

        // A click gives the keys without a mark: Return leaves the button alone, as in a dialog,
        // where it answers only with the marked button.
        function test_return_leaves_an_unmarked_button_data() {
            var out = []
            for (var b of buttons)
                if (b.held === "opens" && !b.props)
                    out.push({ tag: b.tag, button: b })
            return out
        }

        function test_return_leaves_an_unmarked_button(data) {
            show({})
            var control = data.button.button()
            click(control)
            tryVerify(data.button.pressed, 5000, "the click pressed it")
            var popup = confirmation().opened ? confirmation() : logView()
            popup.close()
            tryCompare(popup, "visible", false)
            tryVerify(function() { return control.activeFocus }, 5000, "the keys are back on it")
            verify(!hasMark(control), "without a mark")
            // Apart from the row before's Return, which the test library may stamp alike.
            heldKey.press(window, Qt.Key_Return)
            heldKey.release(window, Qt.Key_Return)
            verify(!data.button.pressed(), "Return pressed nothing")
        }

        // Return held on a marked button: the dialog it opens waits for a fresh press; and the
        // dialog closed by a held Return hands the keys back marked, where the repeats press
        // nothing.
        function test_held_return_presses_once_data() {
            var out = []
            for (var b of buttons)
                if (b.held === "opens")
                    for (var flagged of [true, false])
                        out.push({ tag: b.tag + (flagged ? ", repeats flagged" : ", repeats unflagged"),
                                   button: b, flagged: flagged })
            return out
        }

        function test_held_return_presses_once(data) {
            show(data.button.props || {})
            var control = data.button.button()
            tabTo(control)
            var opened = 0
            var popup = null
            heldKey.press(window, Qt.Key_Return)
            tryVerify(data.button.pressed, 5000, "the press opened it")
            popup = confirmation() && confirmation().opened ? confirmation() : logView()
            var count = function() { if (popup.opened) ++opened }
            popup.openedChanged.connect(count)
            heldKey.repeat(window, Qt.Key_Return, 8, data.flagged)
            heldKey.release(window, Qt.Key_Return)
            verify(popup.opened, "the repeats answered nothing it opened")
            compare(myModel.calls.count("deleteScriptThread") + myModel.calls.count("updateScriptThread")
                    + myModel.calls.count("installScriptThread"), 0, "nothing asked")
            // A fresh Return closes it, with OK or Cancel marked alike: Tab marks Cancel where
            // there is one.
            if (popup === confirmation())
                keyClick(Qt.Key_Tab)
            heldKey.press(window, Qt.Key_Return)
            tryCompare(popup, "visible", false)
            tryVerify(function() { return control.activeFocus }, 5000, "the keys are back on it")
            verify(hasMark(control), "marked")
            heldKey.repeat(window, Qt.Key_Return, 8, data.flagged)
            heldKey.release(window, Qt.Key_Return)
            verify(!popup.visible, "the repeats did not press it again")
            compare(opened, 0, "nothing opened again")
            popup.openedChanged.disconnect(count)
        }
    }
}
