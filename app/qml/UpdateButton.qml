import QtQuick 2.15

// Green and usable when a newer version is offered, grey with an explanation otherwise.
InstallButton {
    property string appName: ""
    property string appStatus: ""

    text: myModel.getText("Update")
    usable: appStatus === "update"
    color: usable ? "#01bf91" : "#9d9d9d"
    tipText: usable ? "" : appName + myModel.getText("UpdateBtnTip")
}
