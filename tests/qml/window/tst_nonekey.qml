import QtQuick 2.15
import QtTest 1.2
import "qrc:/"
import "../framework/find.js" as Find

// The start screen's texts for presence, verification and each failure code.
Item {
    id: root
    width: 980
    height: 600
    // Stands in for the window's loader, which hands the screen the devices it counts.
    property bool isInsert: false
    property bool isMoreKey: false

    Connections {
        target: cvorKey
        function onChangeIsInsert(isInsertKey, isMoreKey) {
            root.isInsert = isInsertKey
            root.isMoreKey = isMoreKey
        }
    }

    Component { id: screenComponent; NoneKey {} }

    TestCase {
        name: "NoneKey"
        when: windowShown

        property var screen: null

        function authenticationFailure() {
            return "<font color=\"#e42424\">Authentication failed!</font>"
                    + " Attention please, your device may be produced <br>"
                    + "by an\n<font color=\"#e42424\">illegal</font> manufacturer. <br>"
                    + "For the safety of your assets,please DO NOT use this \ndevice and <br>"
                    + "report it to " + supportEmail + "."
        }

        function tip() { return Find.child(screen, "tipText").text }
        function errorRowShown() { return Find.child(screen, "errorRow").visible }

        function init() {
            cvorKey.changeIsInsert(false, false)
            screen = createTemporaryObject(screenComponent, root)
        }

        function test_starts_asking_for_the_device() {
            compare(tip(), myModel.getText("BeforInsertTip"))
            verify(!errorRowShown())
        }

        function test_failure_data() {
            var auth = authenticationFailure()
            return [
                { tag: "000001", code: "000001", text: myModel.getText("ConnectionFailed") },
                { tag: "000203", code: "000203", text: auth },
                { tag: "000801", code: "000801", text: auth },
                { tag: "000802", code: "000802", text: auth },
                { tag: "000803", code: "000803", text: auth },
                // The device's own failures: the model's text, with the system's reason.
                { tag: "000804", code: "000804", text: kOpenRefused, deviceText: kOpenRefused },
                { tag: "000805", code: "000805", text: kReadFailed, deviceText: kReadFailed },
                { tag: "999999", code: "999999", text: myModel.getText("OtherError") },
                { tag: "unknown", code: "123456", text: myModel.getText("OtherError") },
            ]
        }

        readonly property string kOpenRefused: "Your Quorvix device could not be opened: Permission denied."
        readonly property string kReadFailed: "Your Quorvix device could not be read: Input/output error."

        function test_failure(data) {
            // Every other code leaves the model's device text unread.
            myModel.calls.setAnswer("getDeviceFailureText", data.deviceText || "not this text")
            cvorKey.changeIsInsert(true, false)
            myModel.changedIsverifying(true)
            compare(tip(), myModel.getText("VerifyDevic"))
            myModel.changedIsVerifySuccess(false, data.code)
            verify(errorRowShown())
            compare(Find.child(screen, "errorCode").text, data.code)
            compare(Find.child(screen, "errorCode").color, "#e42424")
            compare(tip(), data.text)
        }

        // The bright disc of bg_start.png.
        readonly property point discCentre: Qt.point(490, 280)
        readonly property real discRadius: 170

        function outsideDisc(item, x, y) {
            var p = item.mapToItem(screen, x, y)
            var dx = p.x - discCentre.x, dy = p.y - discCentre.y
            return dx * dx + dy * dy > discRadius * discRadius
        }

        // Corners of the rectangle that lie beyond the disc, as text for the failure message.
        function cornersOutside(item, x, y, w, h) {
            var out = []
            for (var corner of [[x, y], [x + w, y], [x, y + h], [x + w, y + h]]) {
                if (outsideDisc(item, corner[0], corner[1]))
                    out.push(item.mapToItem(screen, corner[0], corner[1]))
            }
            return out
        }

        function test_texts_stay_inside_the_disc_data() {
            return [
                { tag: "verifying", code: "" },
                { tag: "connection failed", code: "000001" },
                { tag: "authentication failed", code: "000802" },
                { tag: "device not opened", code: "000804" },
                { tag: "other error", code: "999999" },
            ]
        }

        function test_texts_stay_inside_the_disc(data) {
            // The longest of the model's device texts, with the longest reason the system gives.
            myModel.calls.setAnswer("getDeviceFailureText",
                                    myModel.getText("DeviceLog1").arg("Device or resource busy"))
            var tipText = Find.child(screen, "tipText")
            // Each line as laid out: centred in the text's width, as wide as its own text.
            var lines = []
            var onLine = function(line) {
                lines.push({ x: (tipText.width - line.implicitWidth) / 2, y: line.y,
                             w: line.implicitWidth, h: line.height })
            }
            tipText.lineLaidOut.connect(onLine)
            cvorKey.changeIsInsert(true, false)
            myModel.changedIsverifying(true)
            if (data.code !== "")
                myModel.changedIsVerifySuccess(false, data.code)
            lines = []
            tipText.forceLayout()
            verify(lines.length > 0)
            tipText.lineLaidOut.disconnect(onLine)
            for (var i = 0; i < lines.length; ++i) {
                var l = lines[i]
                compare(cornersOutside(tipText, l.x, l.y, l.w, l.h), [], "line " + i)
            }
            var errorRow = Find.child(screen, "errorRow")
            if (errorRow.visible)
                compare(cornersOutside(errorRow, 0, 0, errorRow.width, errorRow.height), [], "error row")
        }

        function test_catalogue_texts_are_there() {
            verify(myModel.getText("OtherError").indexOf(supportEmail) > 0)
            verify(myModel.getText("ConnectionFailed").length > 0)
        }

        function test_success_then_removal() {
            cvorKey.changeIsInsert(true, false)
            myModel.changedIsVerifySuccess(false, "000802")
            myModel.changedIsVerifySuccess(true, "000000")
            verify(!errorRowShown())
            compare(tip(), myModel.getText("AuthenticationSuccess"))
            cvorKey.changeIsInsert(false, false)
            compare(tip(), myModel.getText("BeforInsertTip"))
        }

        function test_failure_stays_until_removal() {
            cvorKey.changeIsInsert(true, false)
            myModel.changedIsVerifySuccess(false, "000803")
            cvorKey.changeIsInsert(true, false)
            verify(errorRowShown())
            cvorKey.changeIsInsert(false, false)
            verify(!errorRowShown())
            compare(tip(), myModel.getText("BeforInsertTip"))
        }

        function test_more_than_one() {
            cvorKey.changeIsInsert(true, false)
            myModel.changedIsVerifySuccess(false, "000803")
            cvorKey.changeIsInsert(true, true)
            compare(tip(), myModel.getText("MoreOne"))
            verify(!errorRowShown())
            myModel.changedIsverifying(true)
            myModel.changedIsVerifySuccess(false, "000803")
            compare(tip(), myModel.getText("MoreOne"), "no verification text with two devices")
            verify(!errorRowShown())
        }

        function test_result_without_device_changes_nothing() {
            cvorKey.changeIsInsert(false, false)
            myModel.changedIsVerifySuccess(false, "000803")
            verify(!errorRowShown())
            compare(tip(), myModel.getText("BeforInsertTip"))
        }
    }
}
