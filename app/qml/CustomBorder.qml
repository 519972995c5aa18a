import QtQuick 2.15

// A border drawn behind the parent: the parent's area in borderColor, reaching beyond each edge
// by that edge's width (or commonBorderWidth for all); a negative width pulls the edge in.
Rectangle {
    property bool commonBorder: true
    property int lBorderwidth: 1
    property int rBorderwidth: 1
    property int tBorderwidth: 1
    property int bBorderwidth: 1
    property int commonBorderWidth: 1
    property string borderColor: "white"

    z: -1
    color: borderColor

    anchors {
        left: parent.left
        right: parent.right
        top: parent.top
        bottom: parent.bottom
        leftMargin: -(commonBorder ? commonBorderWidth : lBorderwidth)
        rightMargin: -(commonBorder ? commonBorderWidth : rBorderwidth)
        topMargin: -(commonBorder ? commonBorderWidth : tBorderwidth)
        bottomMargin: -(commonBorder ? commonBorderWidth : bBorderwidth)
    }
}
