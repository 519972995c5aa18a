import QtQuick 2.15

// The progress bar of one applet row. It follows the operation only once its own row's
// confirmation started it, so a bar left behind by Escape ignores other rows' progress.
CProgressBar {
    id: bar
    value: 0

    property bool isFollowing: false

    function follow(fPorgress) {
        if (fPorgress < 0) {
            visible = false
            isFollowing = false
        }
        value = parseFloat(Number(fPorgress).toFixed(2))
        if (value >= 1) {
            // One rebuild per operation; the page is reloaded afterwards anyway.
            isFollowing = false
            myModel.processDataThread()
        }
    }

    Connections {
        target: cvorKey
        enabled: bar.isFollowing
        function onChangeProgress(fPorgress) { bar.follow(fPorgress) }
    }
}
