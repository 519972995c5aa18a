import QtQuick 2.15

// A circular arc from arcBegin to arcEnd degrees, 0 at twelve o'clock, growing clockwise;
// a ring, or a pie sector with isPie.
Item {
    id: root

    property int size: 100
    property real arcBegin: 0
    property real arcEnd: 0
    property real arcOffset: 0
    property bool isPie: false
    property bool showBackground: true
    property real lineWidth: 5
    property string colorCircle: "#19BE6B"
    property string colorBackground: "#F3F2F0"
    property int animationDuration: 0
    property alias beginAnimation: animationArcBegin.enabled
    property alias endAnimation: animationArcEnd.enabled

    width: size
    height: size

    onArcBeginChanged: canvas.requestPaint()
    onArcEndChanged: canvas.requestPaint()

    Behavior on arcBegin {
        id: animationArcBegin
        enabled: true
        NumberAnimation { duration: root.animationDuration; easing.type: Easing.InOutCubic }
    }
    Behavior on arcEnd {
        id: animationArcEnd
        enabled: true
        NumberAnimation { duration: root.animationDuration; easing.type: Easing.InOutCubic }
    }

    Canvas {
        id: canvas
        objectName: "canvas"
        anchors.fill: parent
        rotation: -90 + root.arcOffset

        onPaint: {
            var ctx = getContext("2d")
            var x = width / 2
            var y = height / 2
            var start = Math.PI * (root.arcBegin / 180)
            var end = Math.PI * (root.arcEnd / 180)
            ctx.reset()
            if (root.isPie) {
                if (root.showBackground) {
                    ctx.beginPath()
                    ctx.fillStyle = root.colorBackground
                    ctx.moveTo(x, y)
                    ctx.arc(x, y, width / 2, 0, Math.PI * 2, false)
                    ctx.lineTo(x, y)
                    ctx.fill()
                }
                ctx.beginPath()
                ctx.fillStyle = root.colorCircle
                ctx.moveTo(x, y)
                ctx.arc(x, y, width / 2, start, end, false)
                ctx.lineTo(x, y)
                ctx.fill()
            } else {
                var radius = width / 2 - root.lineWidth / 2
                ctx.lineWidth = root.lineWidth
                if (root.showBackground) {
                    ctx.beginPath()
                    ctx.arc(x, y, radius, 0, Math.PI * 2, false)
                    ctx.strokeStyle = root.colorBackground
                    ctx.stroke()
                }
                ctx.beginPath()
                ctx.arc(x, y, radius, start, end, false)
                ctx.strokeStyle = root.colorCircle
                ctx.stroke()
            }
        }
    }
}
