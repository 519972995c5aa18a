import QtQuick 2.15
import QtQuick.Controls 2.15
import Quorvix.Screen 1.0

// Read-only scrollable text of lines: a white clipped frame, one read-only block per line with a
// blank line between, scrolled by its bar, the wheel and the keys. A list lays out only the lines
// in sight, so a line costs the same however long the text has grown. One selection over the
// lines, made with the mouse or the keys and copied from the log itself, so it may span lines
// out of sight. A press gives the text the keys, which still never edit it. Focus given to the
// frame goes to its scrolling area, so its holder decides when the keys reach it.
FocusScope {
    id: frame

    // The log shown, in its order; null shows nothing.
    property UserLog lines: null

    // The selection's two ends, a line told as its number from the oldest (which later lines
    // leave as it is) and a position in it; the anchor is -1 while nothing is selected.
    property int anchorLine: -1
    property int anchorPosition: 0
    property int cursorLine: -1
    property int cursorPosition: 0

    readonly property bool anchorFirst: anchorLine > cursorLine
                                        || (anchorLine === cursorLine && anchorPosition <= cursorPosition)
    readonly property int firstLine: anchorFirst ? anchorLine : cursorLine
    readonly property int firstPosition: anchorFirst ? anchorPosition : cursorPosition
    readonly property int lastLine: anchorFirst ? cursorLine : anchorLine
    readonly property int lastPosition: anchorFirst ? cursorPosition : anchorPosition
    readonly property bool hasSelection: anchorLine >= 0
                                         && (anchorLine !== cursorLine || anchorPosition !== cursorPosition)

    width: parent.width - 10
    height: parent.height - 10
    anchors.centerIn: parent
    clip: true

    onLinesChanged: anchorLine = -1

    // The part of a line of the given length that the selection holds.
    function selectedIn(line, length) {
        if (anchorLine < 0 || line > firstLine || line < lastLine)
            return { from: 0, to: 0 }
        return { from: line === firstLine ? firstPosition : 0, to: line === lastLine ? lastPosition : length }
    }

    function showSelection() {
        if (!lines)
            return
        var items = list.contentItem.children
        for (var i = 0; i < items.length; ++i)
            if (items[i].objectName === "logLine")
                items[i].showSelection()
    }

    function lineOf(row) { return lines.count - 1 - row }
    function rowOf(line) { return lines.count - 1 - line }

    function select(line, position, extending) {
        if (!extending || anchorLine < 0) {
            anchorLine = line
            anchorPosition = position
        }
        cursorLine = line
        cursorPosition = position
        showSelection()
    }

    // From the anchor's line and position to the cursor's, shown once.
    function selectBetween(fromLine, fromPosition, toLine, toPosition) {
        anchorLine = fromLine
        anchorPosition = fromPosition
        select(toLine, toPosition, true)
    }

    function copy() {
        if (hasSelection)
            lines.copy(rowOf(firstLine), firstPosition, rowOf(lastLine), lastPosition)
    }

    function offerAsSelection() {
        if (hasSelection)
            lines.offerAsSelection(rowOf(firstLine), firstPosition, rowOf(lastLine), lastPosition)
    }

    function selectAll() {
        if (!lines || lines.count === 0)
            return
        selectBetween(lineOf(0), 0, 0, lines.lengthOf(lines.count - 1))
        offerAsSelection()
    }

    // The line and position under a point of the frame; the blank line under a line, and what
    // lies past the last, count as that line's end.
    function pointAt(x, y) {
        var inside = list.contentY + Math.max(0, Math.min(y, list.height - 1))
        var row = list.indexAt(list.width / 2, inside)
        if (row < 0) {
            row = list.indexAt(list.width / 2, inside - list.spacing)
            if (row < 0)
                row = list.count - 1
            return { line: lineOf(row), position: lines.lengthOf(row) }
        }
        var item = list.itemAtIndex(row)
        return { line: lineOf(row), position: item.positionAt(x - item.x, inside - item.y) }
    }

    // Moves the selection's cursor by lines, or by characters across the lines' ends.
    function extendByLines(count) {
        if (list.count === 0)
            return
        startCursorInSight()
        var row = Math.max(0, Math.min(rowOf(cursorLine) + count, lines.count - 1))
        select(lineOf(row), Math.min(cursorPosition, lines.lengthOf(row)), true)
        cursorInSight()
    }

    function extendByCharacter(forward) {
        if (list.count === 0)
            return
        startCursorInSight()
        var row = rowOf(cursorLine)
        var position = cursorPosition + (forward ? 1 : -1)
        if (position < 0 && row > 0)
            select(lineOf(row - 1), lines.lengthOf(row - 1), true)
        else if (position > lines.lengthOf(row) && row < lines.count - 1)
            select(lineOf(row + 1), 0, true)
        else
            select(cursorLine, Math.max(0, Math.min(position, lines.lengthOf(row))), true)
        cursorInSight()
    }

    // With nothing selected the keys start at the first line in sight.
    function startCursorInSight() {
        if (anchorLine < 0)
            select(lineOf(linesAtTop().top), 0, false)
    }

    function cursorInSight() {
        list.positionViewAtIndex(rowOf(cursorLine), ListView.Contain)
        offerAsSelection()
    }

    // The lines about the view's top: the last that starts above it, the first in sight and the
    // first that starts below it.
    function linesAtTop() {
        var row = list.indexAt(list.width / 2, list.contentY)
        if (row >= 0) {
            var startsAtTop = list.itemAtIndex(row).y >= list.contentY - 0.5
            return { above: startsAtTop ? row - 1 : row, top: row, below: row + 1 }
        }
        // In the blank line under a line.
        row = list.indexAt(list.width / 2, list.contentY - list.spacing)
        return row < 0 ? { above: -1, top: 0, below: 0 } : { above: row, top: row + 1, below: row + 1 }
    }

    // The oldest line's bottom at the view's bottom. The list clamps to its end as estimated
    // before the last lines were laid out; once they are, the second try reaches the true end.
    function showEnd() {
        list.positionViewAtEnd()
        list.forceLayout()
        list.positionViewAtEnd()
    }

    function showFromLine(row) {
        if (row <= 0)
            list.positionViewAtBeginning()
        else if (row >= list.count - 1)
            frame.showEnd()
        else
            list.positionViewAtIndex(row, ListView.Beginning)
    }

    // Scrolls by whole lines, each one's top brought to the view's top.
    function scrollLines(count) {
        if (list.count === 0)
            return
        var top = linesAtTop()
        showFromLine(count > 0 ? top.below + count - 1 : top.above + count + 1)
    }

    // A page down brings the last line in sight to the top, a page up the top line to the bottom.
    function scrollPage(down) {
        if (list.count === 0)
            return
        var top = linesAtTop()
        if (!down) {
            if (top.top <= 0)
                list.positionViewAtBeginning()
            else
                list.positionViewAtIndex(top.top, ListView.End)
            return
        }
        var bottom = list.contentY + list.height - 1
        var last = list.indexAt(list.width / 2, bottom)
        if (last < 0)
            last = list.indexAt(list.width / 2, bottom - list.spacing) + 1
        showFromLine(Math.max(last, top.below))
    }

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

        Keys.onPressed: {
            var extending = (event.modifiers & Qt.ShiftModifier) !== 0
            event.accepted = true
            if (event.matches(StandardKey.Copy))
                frame.copy()
            else if (event.matches(StandardKey.SelectAll))
                frame.selectAll()
            else if (event.key === Qt.Key_Down)
                extending ? frame.extendByLines(1) : frame.scrollLines(1)
            else if (event.key === Qt.Key_Up)
                extending ? frame.extendByLines(-1) : frame.scrollLines(-1)
            else if (event.key === Qt.Key_Right && extending)
                frame.extendByCharacter(true)
            else if (event.key === Qt.Key_Left && extending)
                frame.extendByCharacter(false)
            else if (event.key === Qt.Key_PageDown)
                frame.scrollPage(true)
            else if (event.key === Qt.Key_PageUp)
                frame.scrollPage(false)
            else if (event.key === Qt.Key_Home)
                list.positionViewAtBeginning()
            else if (event.key === Qt.Key_End)
                frame.showEnd()
            else
                event.accepted = false
        }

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
                id: shownLine
                objectName: "logLine"
                // Shown afresh when the selection moves, and as the line comes into sight: a line
                // told meanwhile changes no line's number from the oldest, so the others stay.
                function showSelection() {
                    var range = frame.selectedIn(frame.lineOf(index), text.length)
                    if (range.from < range.to)
                        shownLine.select(range.from, range.to)
                    else if (selectionStart !== selectionEnd)
                        shownLine.deselect()
                }
                Component.onCompleted: if (frame.anchorLine >= 0) showSelection()

                width: list.width
                text: line
                textFormat: TextEdit.PlainText
                readOnly: true
                // The view selects across lines; a line shows its part even without the keys.
                selectByMouse: false
                persistentSelection: true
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

    // Selects over the lines as a text view does: a drag from the press, a double click a word,
    // a third click the line; Shift extends. The bar keeps its own presses.
    MouseArea {
        objectName: "selectionArea"
        anchors.fill: parent
        anchors.rightMargin: bar.width
        enabled: !!frame.lines && list.count > 0
        cursorShape: Qt.IBeamCursor

        function selectAt(mouse, extending) {
            var at = frame.pointAt(mouse.x, mouse.y)
            frame.select(at.line, at.position, extending)
        }

        onPressed: {
            area.forceActiveFocus(Qt.MouseFocusReason)
            if (thirdClick.running) {
                var at = frame.pointAt(mouse.x, mouse.y)
                frame.selectBetween(at.line, 0, at.line, frame.lines.lengthOf(frame.rowOf(at.line)))
                return
            }
            selectAt(mouse, (mouse.modifiers & Qt.ShiftModifier) !== 0)
        }
        onPositionChanged: {
            if (thirdClick.running)
                return
            // Past the top or bottom edge the text follows the pointer.
            if (mouse.y < 0)
                frame.scrollLines(-1)
            else if (mouse.y >= height)
                frame.scrollLines(1)
            selectAt(mouse, true)
        }
        onDoubleClicked: {
            var at = frame.pointAt(mouse.x, mouse.y)
            var item = list.itemAtIndex(frame.rowOf(at.line))
            item.cursorPosition = at.position
            item.selectWord()
            frame.selectBetween(at.line, item.selectionStart, at.line, item.selectionEnd)
            thirdClick.restart()
        }
        onReleased: frame.offerAsSelection()

        Timer {
            id: thirdClick
            interval: Qt.styleHints.mouseDoubleClickInterval
        }
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        onWheel: {
            var notches = wheel.angleDelta.y / 120
            if (notches !== 0)
                frame.scrollLines(-Math.sign(notches)
                                  * Math.max(1, Math.round(Math.abs(notches) * Qt.styleHints.wheelScrollLines)))
        }
    }
}
