import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15

ApplicationWindow {
    width: 980
    height: 600
    visible: true
    flags: Qt.Window | Qt.FramelessWindowHint
}
