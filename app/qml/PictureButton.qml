import QtQuick 2.15
import QtQuick.Controls 2.15

// A button drawn as a picture alone, with another while pressed or hovered: the window's minimise
// and quit. Tab reaches it; a click gives it no keys, as on the navigation's entries.
AbstractButton {
    id: button
    property url picture
    property url pressedPicture

    width: 16
    height: 16
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    contentItem: Image {
        source: button.down || button.hovered ? button.pressedPicture : button.picture
    }
    FocusMark {}
    ReturnPresses {}
}
