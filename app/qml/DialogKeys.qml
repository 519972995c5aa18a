import QtQuick 2.15
import QtQuick.Window 2.15
import Quorvix.Screen 1.0
import "focusmark.js" as FocusMarks

// The keyboard of an open dialog: Tab and Shift+Tab walk through the dialog's own controls and
// never leave it, Return and Enter do what the button with the focus mark does (OK while neither
// is marked) and Escape what its Cancel button does (so the dialog's own closePolicy leaves
// Escape out). Closed by such a key, it hands the keys back marked. A key held from before it
// opened answers nothing, however its repeats come; only a key pressed afresh does.
// The dialog needs `focus: true`, so that opening it takes the keys from the screen behind;
// these shortcuts are blocked while another modal popup lies over it.
Item {
    id: keys

    // The dialog, a Popup.
    property var popup: null
    // Its controls that take the keyboard, in Tab order; the first one has the keys on opening.
    property var controls: []
    property var okButton: null
    property var cancelButton: null

    readonly property bool active: !!popup && popup.opened

    // A key is closing it; the window it closes in, as its items leave the window on closing.
    property bool closingByKey: false
    property var window: null

    // Tab to the control that has the keys already moves nothing, and Qt keeps the reason it had.
    function markByKey(item, reason) {
        if (item && item.focusReason !== undefined && item.focusReason !== reason)
            item.focusReason = reason
    }

    function closeByKey(button) {
        if (KeyRepeats.pressRepeats())
            return
        closingByKey = true
        button.clicked()
    }

    // The answer that Return and Enter give: the button marked, as the user sees it.
    function markedAnswer() {
        if (cancelButton && FocusMarks.shows(cancelButton))
            return cancelButton
        return okButton
    }

    function holds(control, item) {
        for (; item; item = item.parent)
            if (item === control)
                return true
        return false
    }

    function step(forward) {
        var n = controls.length
        if (n === 0)
            return
        var focused = keys.Window.window ? keys.Window.window.activeFocusItem : null
        var at = -1
        for (var i = 0; i < n; ++i)
            if (holds(controls[i], focused))
                at = i
        var next = at < 0 ? 0 : (at + (forward ? 1 : n - 1)) % n
        var reason = forward ? Qt.TabFocusReason : Qt.BacktabFocusReason
        controls[next].forceActiveFocus(reason)
        markByKey(keys.Window.window.activeFocusItem, reason)
    }

    // A key held from before it opened (the one that opened it) comes to its controls as
    // repeats: none of them answers it, only a key pressed afresh does.
    function ignoreRepeat(event) {
        event.accepted = KeyRepeats.pressRepeats()
    }
    onControlsChanged: {
        for (var i = 0; i < controls.length; ++i) {
            controls[i].Keys.priority = Keys.BeforeItem
            controls[i].Keys.pressed.disconnect(ignoreRepeat)
            controls[i].Keys.pressed.connect(ignoreRepeat)
        }
    }

    Connections {
        target: keys.popup
        function onOpened() {
            keys.closingByKey = false
            keys.window = keys.Window.window
            if (keys.controls.length > 0)
                keys.controls[0].forceActiveFocus()
        }
        // The keys are back where they were before it opened by now.
        function onClosed() {
            if (keys.closingByKey && keys.window)
                keys.markByKey(keys.window.activeFocusItem, Qt.ShortcutFocusReason)
            keys.closingByKey = false
        }
    }

    Shortcut {
        sequence: "Tab"
        enabled: keys.active
        onActivated: keys.step(true)
    }
    // Shift+Tab comes as Backtab with Shift held, which "Backtab" alone does not match.
    Shortcut {
        sequence: "Shift+Tab"
        enabled: keys.active
        onActivated: keys.step(false)
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        autoRepeat: false
        enabled: keys.active && !!keys.okButton
        onActivated: keys.closeByKey(keys.markedAnswer())
    }
    Shortcut {
        sequence: "Escape"
        autoRepeat: false
        enabled: keys.active && !!keys.cancelButton
        onActivated: keys.closeByKey(keys.cancelButton)
    }
}
