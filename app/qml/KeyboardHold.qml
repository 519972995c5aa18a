import QtQuick 2.15
import QtQuick.Window 2.15

// Holds the keyboard while `held`: it keeps the active focus, also from a dialog opened
// meanwhile, and takes every key and every shortcut, so nothing on the window reacts to a key.
// A dialog that the running operation opens for the user to answer says so with
// `answeredWhileBusy` on an item around its controls, and keeps the keys.
// Released, it gives the keys to the dialog opened meanwhile when that is still open, else back
// to where they were when that is still shown, else to `rest` itself.
Item {
    id: hold

    property bool held: false
    // Where the keys go when nothing shown is to have them back.
    property Item rest: null

    property Item focusBefore: null
    property int reasonBefore: Qt.OtherFocusReason
    // The last item that asked for the keys while they were held.
    property Item askedBy: null

    function answeredWhileBusy(item) {
        for (; item; item = item.parent)
            if (item.answeredWhileBusy === true)
                return true
        return false
    }

    // The hold itself or an item around it: the keys given there come back to the hold.
    function isAround(item) {
        for (var at = hold; at; at = at.parent)
            if (at === item)
                return true
        return false
    }

    function take() {
        if (!held || activeFocus)
            return
        var taker = Window.activeFocusItem
        if (answeredWhileBusy(taker))
            return
        if (taker)
            askedBy = taker
        forceActiveFocus()
    }

    function release() {
        var target = null
        var reason = Qt.OtherFocusReason
        if (askedBy && askedBy.visible) {
            target = askedBy
        } else if (focusBefore && focusBefore.visible && !isAround(focusBefore)) {
            target = focusBefore
            reason = reasonBefore
        }
        focusBefore = null
        askedBy = null
        if (!activeFocus) {
            // A dialog answered meanwhile has the keys: leave them there, and let them come to
            // the rest, not to the hold, once it closes.
            if (rest)
                rest.focus = true
            return
        }
        if (target) {
            target.forceActiveFocus(reason)
        } else if (rest) {
            // The rest itself, not a control in it that had the keys before: that one was not
            // chosen for them after what came meanwhile, and may be hidden.
            rest.forceActiveFocus()
            for (var item = Window.activeFocusItem; item && item !== rest;) {
                item.focus = false
                if (Window.activeFocusItem === item)
                    break
                item = Window.activeFocusItem
            }
        } else {
            focus = false
        }
    }

    onHeldChanged: {
        if (!held) {
            release()
            return
        }
        focusBefore = Window.activeFocusItem
        reasonBefore = focusBefore && focusBefore.focusReason !== undefined
                ? focusBefore.focusReason : Qt.OtherFocusReason
        askedBy = null
        if (!answeredWhileBusy(focusBefore))
            forceActiveFocus()
    }
    onActiveFocusChanged: take()

    Keys.onShortcutOverride: event.accepted = held
    Keys.onPressed: event.accepted = held
    Keys.onReleased: event.accepted = held
}
