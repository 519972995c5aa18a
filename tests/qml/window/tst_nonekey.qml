import QtQuick 2.15
import QtTest 1.2
import "qrc:/"
import "../framework/find.js" as Find

// The start screen's texts for presence, verification and each failure code.
Item {
    id: root
    width: 980
    height: 600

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
                { tag: "999999", code: "999999", text: myModel.getText("OtherError") },
                { tag: "unknown", code: "123456", text: myModel.getText("OtherError") },
            ]
        }

        function test_failure(data) {
            cvorKey.changeIsInsert(true, false)
            myModel.changedIsverifying(true)
            compare(tip(), myModel.getText("VerifyDevic"))
            myModel.changedIsVerifySuccess(false, data.code)
            verify(errorRowShown())
            compare(Find.child(screen, "errorCode").text, data.code)
            compare(Find.child(screen, "errorCode").color, "#e42424")
            compare(tip(), data.text)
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
