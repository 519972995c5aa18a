import QtQuick 2.15
import QtQuick.Controls 2.15

// Read-only scrollable text: selectable, never editable, scrolled by its bar, the wheel and the
// Up and Down keys. A press gives no focus; focus given to the frame goes to the text, so its
// holder decides when the keys reach it.
FocusScope {
    id: frame

    property string text: ""

    width: parent.width - 10
    height: parent.height - 10
    anchors.centerIn: parent
    clip: true

    Rectangle {
        objectName: "frameBackground"
        anchors.fill: parent
        color: "white"
    }

    Flickable {
        id: flick
        anchors.fill: parent
        boundsBehavior: Flickable.StopAtBounds
        interactive: false

        ScrollBar.vertical: ScrollBar {
            id: bar
            objectName: "scrollBar"
            width: 10
            policy: ScrollBar.AsNeeded
            active: hovered || pressed
        }

        TextArea.flickable: TextArea {
            id: area
            objectName: "textArea"
            focus: true
            text: frame.text
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            selectByKeyboard: true
            activeFocusOnPress: false
            wrapMode: TextEdit.Wrap
            horizontalAlignment: TextEdit.AlignLeft
            font.family: "Arial"
            font.pixelSize: 11
            color: "#333333"
            rightPadding: bar.width + 4
            background: null

            Keys.onUpPressed: bar.decrease()
            Keys.onDownPressed: bar.increase()
        }
    }

    // Inside the frame, which clips.
    FocusMark {
        control: area
        anchors.fill: frame
        spread: 0
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        onWheel: {
            if (wheel.angleDelta.y > 0)
                bar.decrease()
            else if (wheel.angleDelta.y < 0)
                bar.increase()
        }
    }
}
