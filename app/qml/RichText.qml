import QtQuick 2.15
import QtQuick.Controls 2.15

// Read-only scrollable text of lines: a white clipped frame, one read-only block per line with a
// blank line between, scrolled by its bar, the wheel and the Up and Down keys. A list lays out
// only the lines in sight, so a line costs the same however long the text has grown. Each line
// can be selected with the mouse, never edited; a press gives no focus. Focus given to the frame
// goes to its scrolling area, so its holder decides when the keys reach it.
FocusScope {
    id: frame

    // A model with a "line" role, shown in its order; null shows nothing.
    property var lines: null

    width: parent.width - 10
    height: parent.height - 10
    anchors.centerIn: parent
    clip: true

    // A line of the text's font: as tall as the blank line between two lines.
    TextEdit {
        id: blankLine
        visible: false
        font.family: "Arial"
        font.pixelSize: 11
        text: " "
    }

    Rectangle {
        objectName: "frameBackground"
        anchors.fill: parent
        color: "white"
    }

    // A control, so that it keeps the reason it got the keys for its mark.
    Control {
        id: area
        objectName: "logArea"
        anchors.fill: parent
        focus: true
        focusPolicy: Qt.TabFocus
        padding: 0

        Keys.onUpPressed: bar.decrease()
        Keys.onDownPressed: bar.increase()

        contentItem: ListView {
            id: list
            objectName: "logList"
            model: frame.lines
            boundsBehavior: Flickable.StopAtBounds
            interactive: false
            // The blank line between two lines.
            spacing: blankLine.implicitHeight

            ScrollBar.vertical: ScrollBar {
                id: bar
                objectName: "scrollBar"
                width: 10
                policy: ScrollBar.AsNeeded
                active: hovered || pressed
            }

            delegate: TextEdit {
                objectName: "logLine"
                width: list.width
                text: line
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                activeFocusOnPress: false
                wrapMode: TextEdit.Wrap
                horizontalAlignment: TextEdit.AlignLeft
                font: blankLine.font
                color: "#333333"
                // The text area's margins; those at the ends are the first and last lines', so
                // that the bar's ends are the list's.
                leftPadding: 10
                topPadding: index === 0 ? 6 : 0
                bottomPadding: index === list.count - 1 ? 6 : 0
                rightPadding: bar.width + 4
            }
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
