import QtQuick 2.15
import QtTest 1.2

// Every picture of the resources loads, at its listed size.
TestCase {
    name: "Pictures"

    Component { id: imageComponent; Image { asynchronous: false } }

    function test_picture_data() {
        var sizes = {
            "bg_start.png": [980, 600], "start_normal.png": [161, 102], "bg_left_logo.png": [51, 39],
            "icon_left0.png": [23, 23], "icon_left0_false.png": [46, 46],
            "icon_left1.png": [24, 24], "icon_left1_false.png": [24, 24],
            "icon_left2.png": [20, 23], "icon_left2_false.png": [20, 23],
            "icon_left1_warning.png": [9, 9], "btn_help.png": [20, 20],
            "btn_min.png": [16, 16], "btn_min_down.png": [15, 15], "btn_min_white.png": [15, 15],
            "btn_quit.png": [16, 16], "btn_quit_down.png": [15, 15], "btn_quit_white.png": [15, 15],
            "bg_global_popup.png": [255, 96], "bg_global_tips.png": [492, 296],
            "bluetooth_first.png": [246, 148], "btn_log.png": [14, 15], "btn_versionInfo.png": [19, 19],
            "icon_download.png": [76, 76], "icon_applications.png": [70, 70],
            "bg_cos_latest.png": [186, 176], "icon_release_note.png": [94, 100],
            "icon_confirm_mnemonic.png": [90, 90], "btn_checked_true.png": [28, 28],
            "btn_checked_false.png": [28, 28], "bootloader_logo.png": [328, 200],
            "bluetooth_logo.png": [164, 100], "icon_start_update.png": [36, 36],
            "icon_switch_back.png": [36, 36],
            // Kept in the resources but not shown: any size.
            "bg_global_success.png": null, "bg_left.png": null, "bg_left_title.png": null,
            "btn_install.png": null, "btn_uninstall.png": null, "btn_update.png": null,
            "btn_update_false.png": null, "start_error.png": null, "test.png": null,
            "btn_facebook.png": null, "btn_twiter.png": null,
        }
        var rows = []
        for (var name in sizes)
            rows.push({ tag: name, name: name, size: sizes[name] })
        compare(rows.length, 44)
        return rows
    }

    function test_picture(data) {
        var image = createTemporaryObject(imageComponent, this, { source: "qrc:/img/" + data.name })
        compare(image.status, Image.Ready)
        if (data.size) {
            compare(image.sourceSize.width, data.size[0])
            compare(image.sourceSize.height, data.size[1])
        }
    }
}
