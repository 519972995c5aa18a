import QtQuick 2.15
import QtQuick.Window 2.15

// Holds the keyboard while `held`: it keeps the active focus, also from a dialog opened
// meanwhile, and takes every key and every shortcut, so nothing on the window reacts to a key.
// Released, it gives the focus back to where it was, when that is still shown.
Item {
    id: hold

    property bool held: false

    property Item focusBefore: null
    property int reasonBefore: Qt.OtherFocusReason

    function take() {
        if (held && !activeFocus)
            forceActiveFocus()
    }

    onHeldChanged: {
        if (held) {
            focusBefore = Window.activeFocusItem
            reasonBefore = focusBefore && focusBefore.focusReason !== undefined
                    ? focusBefore.focusReason : Qt.OtherFocusReason
            take()
        } else {
            var back = focusBefore
            focusBefore = null
            if (back && back.visible)
                back.forceActiveFocus(reasonBefore)
            else
                focus = false
        }
    }
    onActiveFocusChanged: take()

    Keys.onShortcutOverride: event.accepted = true
    Keys.onPressed: event.accepted = true
    Keys.onReleased: event.accepted = true
}
