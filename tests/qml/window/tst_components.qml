import QtQuick 2.15
import QtTest 1.2
import Quorvix.Screen 1.0
import "qrc:/"

// The shared components and the result popup, drawn offscreen.
Item {
    id: root
    width: 980
    height: 600

    function findChild(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        var children = item.children !== undefined ? item.children : []
        for (var i = 0; i < children.length; ++i) {
            var found = findChild(children[i], name)
            if (found)
                return found
        }
        if (item.contentItem && item.contentItem !== item) {
            var inContent = findChild(item.contentItem, name)
            if (inContent)
                return inContent
        }
        return null
    }

    Component { id: progressBarComponent; CProgressBar { width: 300 } }
    Component { id: circleComponent; CircleProgressBar { size: 80 } }
    Component {
        id: richTextComponent
        Item {
            width: 200
            height: 120
            property alias area: text
            RichText { id: text }
        }
    }
    Component { id: messageBoxComponent; GlobalMessageBox {} }

    TestCase {
        name: "CProgressBar"
        when: windowShown

        function test_text_data() {
            return [
                { tag: "0.01 has no text", value: 0.01, barShown: true, textShown: false, text: "" },
                { tag: "0.02 shows 2", value: 0.02, barShown: true, textShown: true, text: "2%" },
                { tag: "0.29 shows 29", value: 0.29, barShown: true, textShown: true, text: "29%" },
                { tag: "0.5 shows 50", value: 0.5, barShown: true, textShown: true, text: "50%" },
                { tag: "1.0 hides the bar", value: 1.0, barShown: false, textShown: false, text: "" },
            ]
        }

        function test_text(data) {
            var bar = createTemporaryObject(progressBarComponent, root, { value: data.value })
            verify(bar)
            compare(bar.height, 12)
            compare(bar.visible, data.barShown)
            var label = findChild(bar, "percentText")
            verify(label, "percentage text")
            compare(label.visible && bar.visible, data.textShown)
            if (data.textShown)
                compare(label.text, data.text)
        }

        function test_starts_at_073() {
            var bar = createTemporaryObject(progressBarComponent, root)
            compare(bar.value, 0.73)
        }
    }

    TestCase {
        name: "CircleProgressBar"
        when: windowShown

        // The canvas's own pixel under a point of the bar, through the canvas's turn.
        function pixelAt(circle, x, y) {
            var canvas = findChild(circle, "canvas")
            var p = canvas.mapFromItem(circle, x, y)
            var d = canvas.getContext("2d").getImageData(Math.round(p.x), Math.round(p.y), 1, 1).data
            return { r: d[0], g: d[1], b: d[2], a: d[3] }
        }

        function isRingColour(pixel) {
            // #19BE6B
            return pixel.a > 200 && Math.abs(pixel.r - 0x19) < 40 && Math.abs(pixel.g - 0xbe) < 40
                    && Math.abs(pixel.b - 0x6b) < 40
        }

        function test_half_ring_is_right_half() {
            var circle = createTemporaryObject(circleComponent, root, { arcEnd: 180 })
            verify(circle)
            var canvas = findChild(circle, "canvas")
            tryVerify(function() { return canvas.available }, 5000)
            tryVerify(function() { return isRingColour(pixelAt(circle, 77, 40)) }, 5000,
                      "three o'clock coloured")
            verify(!isRingColour(pixelAt(circle, 2, 40)), "nine o'clock not coloured")
            verify(isRingColour(pixelAt(circle, 66, 66)), "lower right coloured")
            verify(isRingColour(pixelAt(circle, 66, 14)), "upper right coloured")
            verify(!isRingColour(pixelAt(circle, 14, 14)), "upper left not coloured")
            verify(!isRingColour(pixelAt(circle, 14, 66)), "lower left not coloured")
            var background = pixelAt(circle, 2, 40)
            verify(background.a > 200 && background.r > 0xe0, "the left half is the background ring")
            verify(pixelAt(circle, 40, 40).a < 10, "the centre is empty")
        }
    }

    TestCase {
        name: "RichText"
        when: windowShown

        // A log that shows the texts in their order.
        function linesOf(texts) {
            var log = createTemporaryQmlObject("import Quorvix.Screen 1.0; UserLog {}", root)
            for (var i = texts.length - 1; i >= 0; --i)
                log.tell(texts[i])
            return log
        }

        function longLines() {
            var lines = []
            for (var i = 0; i < 80; ++i)
                lines.push("line " + i)
            return linesOf(lines)
        }

        function shownLine(area, index) {
            var list = findChild(area, "logList")
            list.positionViewAtIndex(index, ListView.Contain)
            return list.itemAtIndex(index)
        }

        function test_frame_and_lines() {
            var holder = createTemporaryObject(richTextComponent, root)
            compare(holder.area.width, 190)
            compare(holder.area.height, 110)
            compare(findChild(holder.area, "frameBackground").color, "#ffffff")
            holder.area.lines = linesOf(["first"])
            holder.area.lines = linesOf(["second", "third"])
            compare(findChild(holder.area, "logList").count, 2)
            compare(shownLine(holder.area, 0).text, "second")
            compare(shownLine(holder.area, 1).text, "third")
        }

        function test_scrolls_but_does_not_edit() {
            var holder = createTemporaryObject(richTextComponent, root)
            holder.area.lines = longLines()
            var bar = findChild(holder.area, "scrollBar")
            var area = findChild(holder.area, "logArea")
            verify(bar && area)
            waitForRendering(holder)
            compare(bar.position, 0)
            mouseWheel(holder.area, 50, 50, 0, -120)
            verify(bar.position > 0, "the wheel scrolls down")
            mouseWheel(holder.area, 50, 50, 0, 120)
            compare(bar.position, 0, "and back up")

            // Its holder gives the frame focus, as the log view does on opening; the lines take it.
            holder.area.focus = true
            verify(area.activeFocus, "the frame hands its focus to the lines")
            holder.area.focus = false
            verify(!area.activeFocus)
            mouseClick(area, 20, 10)
            verify(area.activeFocus, "a press gives the text the keys")
            keyClick(Qt.Key_Down)
            verify(bar.position > 0, "Down scrolls")
            keyClick(Qt.Key_Up)
            compare(bar.position, 0, "and Up back")
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_Backspace)
            keyClick(Qt.Key_Delete)
            compare(shownLine(holder.area, 0).text, "line 0", "the line pressed stays")
        }
    }

    TestCase {
        name: "GlobalMessageBox"
        when: windowShown

        function test_views() {
            var box = createTemporaryObject(messageBoxComponent, root, { isSuccess: false })
            box.open()
            verify(findChild(box, "failureView").visible)
            verify(!findChild(box, "successView").visible)
            box.isSuccess = true
            verify(findChild(box, "successView").visible)
            compare(findChild(box, "nameLine").text, "Waiting...")
        }

        function test_progress() {
            var box = createTemporaryObject(messageBoxComponent, root, { isSuccess: true })
            box.open()
            var arc = findChild(box, "progressArc")
            var percent = findChild(box, "percentText")
            cvorKey.changeProgress(0.456)
            compare(percent.text, "45%")
            compare(arc.arcEnd, 360 * 0.456)
            cvorKey.changeProgress(1.0)
            compare(percent.text, "45%", "1.0 is ignored")
            compare(arc.arcEnd, 360 * 0.456)
            cvorKey.changeProgress(-1.0)
            compare(percent.text, "45%", "a failure keeps the last arc")
            myModel.recoveringAppName("BTC")
            compare(findChild(box, "nameLine").text, "BTC")
        }

        // Each applet put back has its own arc: a new name starts it again at nothing.
        function test_new_name_starts_the_arc_again() {
            var box = createTemporaryObject(messageBoxComponent, root, { isSuccess: true })
            box.open()
            var arc = findChild(box, "progressArc")
            var percent = findChild(box, "percentText")
            myModel.recoveringAppName("ETH")
            cvorKey.changeProgress(0.97)
            tryCompare(percent, "text", "97%")
            myModel.recoveringAppName("BTC")
            compare(findChild(box, "nameLine").text, "BTC")
            tryCompare(arc, "arcEnd", 0)
            compare(percent.text, "0%")
            cvorKey.changeProgress(0.25)
            tryCompare(arc, "arcEnd", 90)
            compare(percent.text, "25%")
        }

        function test_ignores_escape() {
            var box = createTemporaryObject(messageBoxComponent, root)
            box.open()
            tryCompare(box, "opened", true)
            keyClick(Qt.Key_Escape)
            mouseClick(root, 5, 5)
            verify(box.visible)
        }
    }
}
