import QtQuick 2.15
import "focusmark.js" as FocusMarks

// The mark of the control that has the keys by a key: Tab, Shift+Tab, or a dialog closed by a
// key handing them back. An outline around it in the links' blue. A click gives no mark.
Rectangle {
    property Item control: parent
    // How far beyond the control's edges the outline lies; 0 draws it on them.
    property int spread: 3

    anchors.fill: control
    anchors.margins: -spread
    visible: FocusMarks.shows(control)
    color: "transparent"
    border.color: "#0281fe"
    border.width: 2
    radius: 4 + spread
}
