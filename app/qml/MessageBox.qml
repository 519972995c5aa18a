import QtQuick 2.15
import QtQuick.Controls 2.15

// An empty modal popup at its parent's top-left corner.
Popup {
    id: box
    x: 0
    y: 0
    width: 200
    height: 300
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent

    DialogKeys { popup: box }
}
