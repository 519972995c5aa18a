import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15
import QtTest 1.2
import "qrc:/"
import "../framework/find.js" as Find

// The keyboard of each kind of dialog, with real keys: it stays inside the open dialog, whose
// controls Tab and Shift+Tab cycle through; Space and Return never reach the screen behind.
Item {
    id: root
    width: 980
    height: 600

    // The screen behind: a button that had the keys before the dialog opened.
    Component {
        id: behindComponent
        Button {
            property int presses: 0
            width: 120
            height: 40
            text: "behind"
            onClicked: ++presses
        }
    }

    // A dialog whose Tab order is not the order of its items.
    Component {
        id: reorderedComponent
        Popup {
            id: reordered
            modal: true
            focus: true
            DialogKeys {
                popup: reordered
                controls: [first, third, second]
            }
            Row {
                Button { id: first; objectName: "first"; text: "first" }
                Button { id: second; objectName: "second"; text: "second" }
                Button { id: third; objectName: "third"; text: "third" }
            }
        }
    }

    TestCase {
        name: "DialogKeys"
        when: windowShown

        // controls: objectNames in Tab order, the first one has the keys on opening.
        readonly property var kinds: [
            { file: "UpdateTipDialog.qml", controls: ["okButton"], ok: "okButton" },
            { file: "BluetoothRepairTip.qml", controls: ["okButton"], ok: "okButton" },
            { file: "GlobalTips.qml", controls: [], ok: "" },
            { file: "StartUpdateTip.qml", controls: [], ok: "" },
            { file: "GlobalMessageBox.qml", controls: [], ok: "" },
            { file: "MessageBox.qml", controls: [], ok: "" },
        ]

        property var behind: null
        property var dialog: null

        function open(file) {
            myModel.calls.clear()
            behind = createTemporaryObject(behindComponent, root)
            mouseClick(behind)
            compare(behind.presses, 1)
            verify(behind.activeFocus, "the screen behind has the keys")
            behind.presses = 0
            dialog = createTemporaryObject(Qt.createComponent("qrc:/" + file), root)
            verify(dialog)
            dialog.open()
            tryCompare(dialog, "opened", true)
        }

        function focused() { return root.Window.window.activeFocusItem }

        function within(item) {
            for (var popupItem = dialog.contentItem.parent; item; item = item.parent)
                if (item === popupItem)
                    return true
            return false
        }

        function holds(name) {
            for (var item = focused(), control = Find.child(dialog, name); item; item = item.parent)
                if (item === control)
                    return true
            return false
        }

        function test_tab_cycles_inside_data() {
            var rows = []
            for (var k of kinds)
                for (var backwards of [false, true])
                    rows.push({ tag: k.file + (backwards ? ", Shift+Tab" : ", Tab"), kind: k,
                                backwards: backwards })
            return rows
        }

        function test_tab_cycles_inside(data) {
            open(data.kind.file)
            var n = data.kind.controls.length
            for (var t = 0; t <= n + 1; ++t) {
                if (n > 0) {
                    var at = ((data.backwards ? -t : t) % n + n) % n
                    verify(holds(data.kind.controls[at]),
                           "after " + t + " keys " + data.kind.controls[at] + " has the keys")
                }
                verify(within(focused()), "after " + t + " keys the focus is inside the dialog")
                if (data.backwards)
                    keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
                else
                    keyClick(Qt.Key_Tab)
            }
        }

        function test_keys_follow_the_dialogs_own_list_data() {
            return [
                { tag: "Tab", modifiers: Qt.NoModifier, key: Qt.Key_Tab,
                  visits: ["third", "second", "first", "third"] },
                { tag: "Shift+Tab", modifiers: Qt.ShiftModifier, key: Qt.Key_Backtab,
                  visits: ["second", "third", "first", "second"] },
            ]
        }

        function test_keys_follow_the_dialogs_own_list(data) {
            behind = createTemporaryObject(behindComponent, root)
            mouseClick(behind)
            dialog = createTemporaryObject(reorderedComponent, root)
            dialog.open()
            tryCompare(dialog, "opened", true)
            verify(holds("first"), "the list's first control has the keys on opening")
            for (var i = 0; i < data.visits.length; ++i) {
                keyClick(data.key, data.modifiers)
                verify(holds(data.visits[i]), "after " + (i + 1) + " keys " + data.visits[i]
                       + " has the keys, not " + focused().objectName)
            }
        }

        function test_space_and_return_stay_inside_data() {
            var rows = []
            for (var k of kinds)
                for (var key of ["Space", "Return"])
                    for (var tabs = 0; tabs <= k.controls.length + 1; ++tabs)
                        rows.push({ tag: k.file + ", " + tabs + " Tab, " + key, kind: k,
                                    key: key === "Space" ? Qt.Key_Space : Qt.Key_Return,
                                    tabs: tabs })
            return rows
        }

        function test_space_and_return_stay_inside(data) {
            open(data.kind.file)
            for (var t = 0; t < data.tabs; ++t)
                keyClick(Qt.Key_Tab)
            keyClick(data.key)
            compare(behind.presses, 0, "nothing behind the dialog is pressed")
            verify(!behind.activeFocus, "the screen behind does not get the keys")
        }

        function test_return_equals_ok_data() {
            var rows = []
            for (var key of ["Return", "Enter"]) {
                rows.push({ tag: "update tip: OK asks the model to close it, " + key,
                            file: "UpdateTipDialog.qml", call: "closeTipUpdate", closes: false,
                            key: key === "Return" ? Qt.Key_Return : Qt.Key_Enter })
                rows.push({ tag: "Bluetooth pairing tip: OK closes it, " + key,
                            file: "BluetoothRepairTip.qml", call: "", closes: true,
                            key: key === "Return" ? Qt.Key_Return : Qt.Key_Enter })
            }
            return rows
        }

        function test_return_equals_ok(data) {
            open(data.file)
            // On a clock of its own: the test library stamps its keys to the millisecond, and a
            // press stamped as the release of the row before would be that key's repeat.
            heldKey.press(root.Window.window, data.key)
            heldKey.release(root.Window.window, data.key)
            if (data.call !== "")
                compare(myModel.calls.count(data.call), 1, data.call)
            if (data.closes)
                tryCompare(dialog, "visible", false)
            else
                verify(dialog.visible)
        }

        // Escape in a dialog with one control does what that control does; in one with none it
        // does nothing, and raises no script error.
        function test_escape_data() {
            return [
                { tag: "update tip: its OK asks the model", file: "UpdateTipDialog.qml",
                  call: "closeTipUpdate", closes: false },
                { tag: "Bluetooth pairing tip: its OK closes it", file: "BluetoothRepairTip.qml",
                  call: "", closes: true },
                { tag: "switch tip: nothing", file: "GlobalTips.qml", call: "", closes: false },
                { tag: "Bluetooth start tip: nothing", file: "StartUpdateTip.qml", call: "",
                  closes: false },
                { tag: "result popup: nothing", file: "GlobalMessageBox.qml", call: "",
                  closes: false },
            ]
        }

        function test_escape(data) {
            open(data.file)
            warningLog.take()
            keyClick(Qt.Key_Escape)
            compare(warningLog.take(), [], "no warning")
            if (data.call !== "")
                compare(myModel.calls.count(data.call), 1, data.call)
            if (data.closes)
                tryCompare(dialog, "visible", false)
            else
                verify(dialog.opened, "still open")
        }
    }
}
