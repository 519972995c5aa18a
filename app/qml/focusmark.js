.pragma library
// Whether a control shows its focus mark: it has the keys, and a key brought them (Tab,
// Shift+Tab, or a dialog closed by a key handing them back); a click gives no mark.

function shows(control) {
    return control.activeFocus && (control.focusReason === Qt.TabFocusReason
                                   || control.focusReason === Qt.BacktabFocusReason
                                   || control.focusReason === Qt.ShortcutFocusReason)
}
