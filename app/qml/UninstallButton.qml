import QtQuick 2.15

InstallButton {
    text: myModel.getText("Uninstall")
    color: "#0281fe"

    MessageBox {
        id: messageBox
    }
}
