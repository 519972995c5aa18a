import QtQuick 2.15
import QtQuick.Controls 1.4
import QtQuick.Controls.Styles 1.4

// Linear progress, 0 to 1, with the percentage at the end of the fill; hidden once complete.
ProgressBar {
    id: bar
    minimumValue: 0
    maximumValue: 1
    value: 0.73
    height: 12
    visible: value < 1

    style: ProgressBarStyle {
        background: Rectangle {
            implicitWidth: 200
            implicitHeight: 12
            radius: 6
            color: "#263245"

            Rectangle {
                id: fill
                x: 2
                anchors.verticalCenter: parent.verticalCenter
                height: parent.height - 4
                width: Math.max(0, bar.value * (bar.width - 4))
                radius: 5
                gradient: Gradient {
                    GradientStop { position: 0.0; color: "#0565f2" }
                    GradientStop { position: 1.0; color: "#144bb2" }
                }
                Behavior on width { NumberAnimation { duration: 100 } }
            }

            Text {
                objectName: "percentText"
                anchors.right: fill.right
                anchors.rightMargin: 2
                anchors.verticalCenter: parent.verticalCenter
                visible: bar.value >= 0.02
                // Two decimals first, so that 0.29 reads 29 and not 28.
                text: parseInt((bar.value * 100).toFixed(2)) + "%"
                color: "white"
                font.family: "Arial"
                font.pixelSize: 8
            }
        }
        progress: Item {}
    }
}
