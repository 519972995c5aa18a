import QtQuick 2.15

// The mark of the control that has the keys by Tab or Shift+Tab: an outline around it in the
// links' blue. A click gives the keys without a mark.
Rectangle {
    property Item control: parent
    // How far beyond the control's edges the outline lies; 0 draws it on them.
    property int spread: 3

    anchors.fill: control
    anchors.margins: -spread
    visible: control.activeFocus && (control.focusReason === Qt.TabFocusReason
                                     || control.focusReason === Qt.BacktabFocusReason)
    color: "transparent"
    border.color: "#0281fe"
    border.width: 2
    radius: 4 + spread
}
