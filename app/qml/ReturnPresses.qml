import QtQuick 2.15
import Quorvix.Screen 1.0
import "focusmark.js" as FocusMarks

// Return and Enter press the button it lies in as Space does, while the button shows its focus
// mark: the user sees which button has the keys. A key held from before answers nothing, such as
// the Return that closed a dialog and handed the keys back here: its repeats press nothing.
Item {
    property Item button: parent

    function press(event) {
        if (!FocusMarks.shows(button)) {
            event.accepted = false
            return
        }
        if (!KeyRepeats.pressRepeats())
            button.clicked()
    }

    Component.onCompleted: {
        button.Keys.returnPressed.connect(press)
        button.Keys.enterPressed.connect(press)
    }
}
