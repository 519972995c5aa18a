import QtQuick 2.15
import QtQuick.Window 2.15
import Quorvix.Screen 1.0
import QtTest 1.2
import "qrc:/"
import "qrc:/focusmark.js" as FocusMarks
import "../framework/find.js" as Find

// The main screen's log view after a run: selecting and copying with the pointer and the keys,
// scrolling a long log, and a text that never changes under the keys.
Item {
    id: root
    width: 980
    height: 600

    // Stands in for main.qml's loader, whose properties the screen reads.
    Component {
        id: holderComponent
        Item {
            property bool isBootLoader: false
            property bool isCosNeedUpdate: false
            property bool isBlueTootNeedUpdate: false
            property bool isDeviceSwitching: false
            property UserLog logLines: UserLog {}
            property alias screen: screenLoader.item
            anchors.fill: parent
            Loader {
                id: screenLoader
                anchors.fill: parent
                property alias isBootLoader: holder.isBootLoader
                property alias isCosNeedUpdate: holder.isCosNeedUpdate
                property alias isBlueTootNeedUpdate: holder.isBlueTootNeedUpdate
                property alias isDeviceSwitching: holder.isDeviceSwitching
                property alias logLines: holder.logLines
                sourceComponent: MainUI {}
            }
            id: holder
        }
    }

    TestCase {
        name: "LogView"
        when: windowShown

        property var screen: null
        property var view: null
        property var list: null
        property var area: null
        property var told: []

        // Some lines wrap, so a line's height is known only once it is laid out.
        function toldLine(i) {
            return "step" + i + " of the run" + (i % 7 === 3 ? " and a long account of what it did".repeat(6) : "")
        }

        // The main screen after a run of `count` lines, its log view opened by the Log button.
        function openLog(count) {
            var holder = createTemporaryObject(holderComponent, root)
            screen = holder.screen
            told = []
            for (var i = 0; i < count; ++i) {
                holder.logLines.tell(toldLine(i))
                told.unshift(toldLine(i))
            }
            var page = Find.child(screen, "pageLoader")
            tryVerify(function() { return page.item && Find.child(page.item, "logButton") })
            mouseClick(Find.child(page.item, "logButton"))
            view = Find.child(screen, "logView")
            tryCompare(view, "opened", true)
            list = Find.child(view, "logList")
            area = Find.child(view, "logArea")
            list.forceLayout()
            return holder
        }

        function row(i) {
            var item = list.itemAtIndex(i)
            verify(item, "row " + i + " laid out")
            return item
        }

        // A point on the cursor position `position` of row `i`, as the row lays it out.
        function pointOf(i, position) {
            var rect = row(i).positionToRectangle(position)
            return { item: row(i), x: rect.x + 1, y: rect.y + rect.height / 2 }
        }

        // The text from a position of one row to one of a later row, the rows apart as in the
        // view: a blank line between two.
        function shownText(first, from, last, to) {
            var parts = []
            for (var i = first; i <= last; ++i)
                parts.push(told[i].substring(i === first ? from : 0, i === last ? to : told[i].length))
            return parts.join("\n\n")
        }

        // Each line in sight shows as selected exactly its part of the selection.
        function compareShownSelection(first, from, last, to) {
            for (var i = 0; i < list.count; ++i) {
                var item = list.itemAtIndex(i)
                if (!item || item.y + item.height < list.contentY)
                    continue
                if (item.y > list.contentY + list.height)
                    break
                var selected = i < first || i > last ? ""
                        : told[i].substring(i === first ? from : 0, i === last ? to : told[i].length)
                compare(item.selectedText, selected, "the selection shown in row " + i)
            }
        }

        function drag(from, to) {
            mousePress(from.item, from.x, from.y)
            var step = to.item.mapToItem(from.item, to.x, to.y)
            for (var k = 1; k <= 8; ++k)
                mouseMove(from.item, from.x + (step.x - from.x) * k / 8,
                          from.y + (step.y - from.y) * k / 8, -1, Qt.LeftButton)
            mouseRelease(to.item, to.x, to.y)
        }

        function copied() {
            keyClick(Qt.Key_C, Qt.ControlModifier)
            return clipboard.text()
        }

        function test_pointer_selects_and_copies_data() {
            return [
                { tag: "a drag down over seven lines", from: [0, 0], to: [7, -1],
                  selected: [0, 0, 7, -1] },
                { tag: "a drag up from within a line", from: [7, 3], to: [1, 2],
                  selected: [1, 2, 7, 3] },
                { tag: "a double click selects a word", word: [3, 2], selected: [3, 0, 3, 6] },
                { tag: "a triple click selects the line", line: [4, 2], selected: [4, 0, 4, -1] },
            ]
        }

        function test_pointer_selects_and_copies(data) {
            openLog(20)
            clipboard.setText("")
            // An earlier selection, which the new one replaces.
            drag(pointOf(9, 2), pointOf(8, 4))
            var end = function(i, position) { return position < 0 ? told[i].length : position }
            if (data.from !== undefined) {
                drag(pointOf(data.from[0], end(data.from[0], data.from[1])),
                     pointOf(data.to[0], end(data.to[0], data.to[1])))
            } else {
                var at = pointOf((data.word || data.line)[0], (data.word || data.line)[1])
                mouseDoubleClickSequence(at.item, at.x, at.y)
                if (data.line)
                    mouseClick(at.item, at.x, at.y)
            }
            var s = data.selected
            var expected = shownText(s[0], s[1], s[2], end(s[2], s[3]))
            if (data.word)
                compare(expected, told[3].split(" ")[0], "the word under the pointer")
            compareShownSelection(s[0], s[1], s[2], end(s[2], s[3]))
            compare(copied(), expected)
        }

        function test_keys_select_and_copy_data() {
            return [
                { tag: "a click, then Ctrl+A", click: [2, 3], keys: [[Qt.Key_A, Qt.ControlModifier]],
                  selected: [0, 0, 19, -1] },
                { tag: "Tab to the text, then Ctrl+A", tabs: true, keys: [[Qt.Key_A, Qt.ControlModifier]],
                  selected: [0, 0, 19, -1] },
                { tag: "a click, then Shift+Down twice", click: [2, 3],
                  keys: [[Qt.Key_Down, Qt.ShiftModifier], [Qt.Key_Down, Qt.ShiftModifier]],
                  selected: [2, 3, 4, 3] },
                { tag: "a click, then Shift+Up", click: [2, 3], keys: [[Qt.Key_Up, Qt.ShiftModifier]],
                  selected: [1, 3, 2, 3] },
                { tag: "a click, then Shift+Right three times", click: [2, 3],
                  keys: [[Qt.Key_Right, Qt.ShiftModifier], [Qt.Key_Right, Qt.ShiftModifier],
                         [Qt.Key_Right, Qt.ShiftModifier]],
                  selected: [2, 3, 2, 6] },
                { tag: "a click at a line's start, then Shift+Left", click: [2, 0],
                  keys: [[Qt.Key_Left, Qt.ShiftModifier]], selected: [1, -1, 2, 0] },
                { tag: "Tab to the text, then Shift+Down", tabs: true,
                  keys: [[Qt.Key_Down, Qt.ShiftModifier]], selected: [0, 0, 1, 0] },
            ]
        }

        function test_keys_select_and_copy(data) {
            openLog(20)
            clipboard.setText("")
            if (data.tabs) {
                for (var t = 0; t < 4 && !FocusMarks.shows(area); ++t)
                    keyClick(Qt.Key_Tab)
                verify(FocusMarks.shows(area), "the text carries the focus mark")
            } else {
                var at = pointOf(data.click[0], data.click[1])
                mouseClick(at.item, at.x, at.y)
            }
            for (var k = 0; k < data.keys.length; ++k)
                keyClick(data.keys[k][0], data.keys[k][1])
            var s = data.selected
            var from = s[1] < 0 ? told[s[0]].length : s[1]
            var to = s[3] < 0 ? told[s[2]].length : s[3]
            compareShownSelection(s[0], from, s[2], to)
            compare(copied(), shownText(s[0], from, s[2], to))
            keyClick(Qt.Key_End)
            compareShownSelection(s[0], from, s[2], to)
        }

        // Typing, deleting, pasting and cutting into the text that has the keys change nothing.
        function test_text_stays_read_only() {
            openLog(20)
            var at = pointOf(2, 4)
            mouseClick(at.item, at.x, at.y)
            var focused = area.Window.window.activeFocusItem
            var inText = false
            for (var item = focused; item; item = item.parent)
                inText = inText || item === area
            verify(inText, "the text has the keys")
            clipboard.setText("pasted")
            keyClick(Qt.Key_X)
            keyClick(Qt.Key_Backspace)
            keyClick(Qt.Key_Delete)
            keyClick(Qt.Key_V, Qt.ControlModifier)
            mouseDoubleClickSequence(at.item, at.x, at.y)
            keyClick(Qt.Key_X, Qt.ControlModifier)
            keyClick(Qt.Key_Space)
            verify(view.visible)
            for (var i = 0; i < 8; ++i)
                compare(row(i).text, told[i], "row " + i)
        }

        // The line at the top of the view, and how far its top lies below the view's.
        function topLine() {
            var best = null
            var items = list.contentItem.children
            for (var i = 0; i < items.length; ++i) {
                var item = items[i]
                if (item.objectName !== "logLine" || !item.visible || item.y + item.height <= list.contentY)
                    continue
                if (!best || item.y < best.y)
                    best = item
            }
            return { text: best.text, offset: best.y - list.contentY }
        }

        // The lines whose top lies in sight, top first.
        function linesInSight() {
            var found = []
            var items = list.contentItem.children
            for (var i = 0; i < items.length; ++i) {
                var item = items[i]
                if (item.objectName === "logLine" && item.visible && item.y >= list.contentY - 0.5
                        && item.y < list.contentY + list.height)
                    found.push({ y: item.y, text: item.text })
            }
            found.sort(function(a, b) { return a.y - b.y })
            return found.map(function(line) { return line.text })
        }

        function test_long_log_scrolls_by_lines_and_pages() {
            openLog(2000)
            var bar = Find.child(view, "scrollBar")
            tryVerify(function() { return bar.size > 0 && bar.size < 0.1 }, 5000, "a long text")
            compare(topLine().text, told[0])
            var start = topLine()

            keyClick(Qt.Key_Down)
            compare(topLine().text, told[1], "Down moves one line")
            compare(topLine().offset, start.offset, "the next line where the top line was")
            keyClick(Qt.Key_Up)
            compare(topLine(), start, "Up comes back exactly")
            compare(bar.position, 0)

            var inSight = linesInSight()
            var lastInSight = told.indexOf(inSight[inSight.length - 1])
            mouseWheel(list, 50, 50, 0, -120)
            var afterNotch = told.indexOf(topLine().text)
            verify(afterNotch > 0 && afterNotch < inSight.length / 2,
                   "a notch moves a few lines: " + afterNotch + " of " + inSight.length + " in sight")
            mouseWheel(list, 50, 50, 0, 120)
            compare(topLine(), start, "and the notch back comes back")

            keyClick(Qt.Key_PageDown)
            var afterPage = told.indexOf(topLine().text)
            verify(afterPage === lastInSight || afterPage === lastInSight + 1,
                   "Page Down brings the last line in sight to the top: " + afterPage + ", " + lastInSight)
            keyClick(Qt.Key_PageDown)
            keyClick(Qt.Key_PageDown)
            var middle = topLine()
            keyClick(Qt.Key_Down)
            verify(topLine().text !== middle.text)
            keyClick(Qt.Key_Up)
            compare(topLine(), middle, "Down then Up comes back exactly in the middle")
            keyClick(Qt.Key_PageUp)
            var back = linesInSight()
            compare(back[back.length - 1], middle.text, "Page Up brings the top line to the bottom")

            keyClick(Qt.Key_End)
            tryVerify(function() { return linesInSight().indexOf(told[1999]) >= 0 }, 5000, "End shows the oldest line")
            var oldest = list.itemAtIndex(1999)
            tryVerify(function() { return oldest.y + oldest.height <= list.contentY + list.height + 0.5 }, 2000, "wholly " + [oldest.y, oldest.height, list.contentY, list.height, list.contentHeight, list.originY])
            var atEnd = topLine()
            keyClick(Qt.Key_Down)
            compare(topLine(), atEnd, "nothing lies past the oldest line")
            keyClick(Qt.Key_Home)
            compare(topLine(), start, "Home shows the newest line")
            compare(bar.position, 0)

            keyClick(Qt.Key_Escape)
            tryCompare(view, "visible", false)
            mouseClick(Find.child(Find.child(screen, "pageLoader").item, "logButton"))
            tryCompare(view, "opened", true)
            keyClick(Qt.Key_Down)
            compare(topLine().text, told[1], "the keys again after reopening")
        }
    }
}
