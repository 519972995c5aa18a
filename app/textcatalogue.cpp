/*
 * Holds the user texts as two fixed tables of key and text pairs, one English and one Chinese, and
 * copies a table into a caller's map on request. Both tables are built at compile time from UTF-8
 * literals, some joined with build-set macros. Each fill converts every pair to QString and
 * inserts it, so the map ends up holding the last text written for each key. Filling English and
 * then Chinese into one map gives Chinese for every key the Chinese table has and English for the
 * rest.
 */
#include "textcatalogue.h"

#include "brandsettings.h"

namespace {

// One catalogue pair; both pointers refer to string literals with static storage, so the tables
// own nothing and need no cleanup.
struct Entry {
    // The lookup key, shared by both tables for the same meaning: "OK" maps to "OK" in the English
    // table and to "确定" in the Chinese one.
    const char* key;
    // Text in UTF-8. Some texts hold rich-text markup, some are sentence parts that begin or end
    // with a blank so words stay apart when they are joined, and some carry %1 and %2 markers in
    // the form QString::arg fills in number order.
    const char* text;
};

// Styled warning for a device that failed authentication (red: #e42424).
constexpr const char* kEnglishAuthFailure =
    "<font color=\"#e42424\">Authentication failed!</font>"
    " Attention please, your device may be produced <br>"
    "by an\n<font color=\"#e42424\">illegal</font>"
    " manufacturer. <br>"
    "For the safety of your assets,please DO NOT use this \ndevice and <br>"
    "report it to " VOR_SUPPORT_EMAIL ".";

// The same warning in Chinese. The adjacent literals and VOR_SUPPORT_EMAIL are joined into one
// array at compile time, so the macro must expand to a string literal or this table does not
// compile.
constexpr const char* kChineseAuthFailure =
    "<font color=\"#e42424\">认证失败！</font>"
    "请注意，您的设备可能由<br>"
    "<font color=\"#e42424\">非法</font>"
    "厂商生产。<br>"
    "为了您的资产安全，请勿使用此设备，<br>"
    "并反馈至 " VOR_SUPPORT_EMAIL "。";

// English texts. Their order does not matter to lookup, since fill puts every pair into a QMap by
// key; order matters only if a key appears twice, where the later pair wins. Numbered series such
// as Uninstall1 to Uninstall4 or Update1 to Update3 read as one sentence in number order, and the
// blanks at their ends keep words apart where an application name is set between the parts. The
// "network" entry takes VOR_WEB_PAGE as it stands, and "InsertFailed" takes the styled warning
// above.
const Entry kEnglish[] = {
    {"IconTitle", "Quorvix"},
    {"Application", "Application"},
    {"Firmware", "Firmware"},
    {"Bluetooth", "Bluetooth Update"},
    {"Notinstall", "Not Installed"},
    {"MyApplication", "My Application"},
    {"BeforInsertTip", "Please plug your Quorvix device first."},
    {"VerifyDevic", "Your Quorvix device is being verified. This process may take a few seconds."},
    {"ErrorCode", "Error Code"},
    {"MoreOne", "Please DO NOT plug more than one Quorvix device at the same time."},
    {"OtherError", "Other error. Please try again and report it to " VOR_SUPPORT_EMAIL},
    {"ConnectionFailed", "Connection failed. Please check your network connection and try again."},
    {"CurrentVer", "Current Ver."},
    {"Update", "Update"},
    {"Uninstall", "Uninstall"},
    {"VersionInfo", "Version Info"},
    {"Log", "Log"},
    {"HotLogg", "Log Info"},
    {"ServerVer", "Server Ver."},
    {"Install", "Install"},
    {"NewVersion1", "There is a new version for "},
    {"NewVersion2", " application. Are you sure you want to update XXX application?"},
    {"OK", "OK"},
    {"Cancel", "Cancel"},
    {"FirmwareUpdate", "Firmware Update"},
    {"FirmwareTip1", "New firmware release is now available for your Quorvix."},
    {"FirmwareTip2",
     "It's recommended to update your Quorvix device for new features and full security."},
    {"FirmwareUpdateLog", "Firmware Update Log"},
    {"OkTip",
     "Please confirm that you have the mnemonic/recovery phrase for your Quorvix device. Your "
     "device data may be erased during the firmware update process. All cryptocurrency "
     "applications on your device will also be deleted."},
    {"OkReturn", "Yes, I'm sure I have my mnemonic/recovery phrase on hand."},
    {"CurrentCosVer", "Current cos version: "},
    {"InsertFailed", kEnglishAuthFailure},
    {"UpdateBtnTip", " application has already been updated to the latest version."},
    {"Installed", "Installed"},
    {"AuthenticationSuccess", "Authentication Success!"},
    {"NoApp", "Here is nothing, please Install some applications!"},
    {"AllInstalled", "All applications have been installed,please enjoy it."},
    {"Uninstall1", "You are going to uninstall the "},
    {"Uninstall2",
     " application. Your device will not be able to provide any services related to "},
    {"Uninstall3",
     " until you install the application again. \n\nAre you sure you want to remove the "},
    {"Uninstall4", " application?"},
    {"Install1", "\n\nAre you sure you want to add "},
    {"Install2", " application to your Quorvix device?"},
    {"Update1", "\n\nThere is new version for "},
    {"Update2", " application. Are you sure you want to update "},
    {"Update3", " application?"},
    {"StartUpdate", "Start updating?"},
    {"StartUpdate11", "Start updating"},
    {"Updating", "Updating"},
    {"Pop1", "Your Quorvix device would switch to the BOOTLOADER mode after confirming on it."},
    {"Pop2",
     "Note: All cryptocurrency applications on your Quorvix will be deleted. Please re-download "
     "them later."},
    {"GlobalTips1",
     "Your Quorvix device would switch to the BOOTLOADER mode after confirming on it."},
    {"GlobalTips2",
     "Note: All cryptocurrency applications on your Quorvix will be deleted and recovered. Please "
     "keep your connection until your Vorlane switches back to normal mode."},
    {"BlCos1",
     "Your Quorvix device is in bootloader mode. Please keep your connection until your Quorvix "
     "completes the firmware update and switches back to normal mode."},
    {"BlCos2",
     "I don't want to update my Quorvix right now. Switch my Quorvix device back to normal mode."},
    {"BlCos3", "The previous firmware is corrupted, please update your Quorvix."},
    {"BlCos4", "Switch back"},
    {"BlCos5", "I want to update my Quorvix now."},
    {"GlobalMessage1",
     "Recovering the applications. Please DO NOT disconnect your Quorvix device."},
    {"GlobalMessage2",
     "Failed to enter Bootloader mode or you have cancelled the firmware update process on your "
     "Vorlane device. Please connect your Vorlane device and try again."},
    {"GlobalMessage3", "Waiting..."},
    {"StartUpdateTip1",
     "Please check the screen display of your Quorvix device, press the OK button to confirm the "
     "update, or press the C button to cancel."},
    {"StartUpdateTip01", "  New release is available for your Quorvix"},
    {"StartUpdateTip02", "  Firmware : "},
    {"StartUpdateTip03", "  Bluetooth : "},
    {"StartUpdateTip04", "  Please go to the appropriate page for updates."},
    {"PageBlue1", "New release of bluetooth is available now."},
    {"PageBlue2", "Bluetooth Update Log"},
    {"PageBlue3", "To prevent the device from malfunctioning, make sure the firmware"},
    {"PageBlue4", "and Bluetooth are up-to-date before using your device again."},
    {"PageBlue5", "Latest Ver : "},
    {"AppLog1",
     "Unknown error, please try again.\nUninstall Script missing, please contact " VOR_SUPPORT_EMAIL
     " for technical support."},
    {"AppLog2", "Collecting data from Quorvix device."},
    {"AppLog3", "Data collection completed."},
    {"AppLog4", "Data collection failed, please unplug your Quorvix device and plug in again."},
    {"AppLog5", "Collecting data from server."},
    {"AppLog6",
     "Unknown error, please try again.\nInstall Script missing, please contact " VOR_SUPPORT_EMAIL
     " for technical support."},
    {"AppLog7", " error, please try again."},
    {"ServerLog1", "Could not get the list of applications from the update server."},
    {"ServerLog2", "Could not get the Bluetooth update from the server."},
    {"RestoreLog1",
     "Could not read the applications on your Quorvix device, so it was not switched to "
     "bootloader mode. Please try again."},
    {"RestoreLog2",
     "Could not record the applications to restore, so your Quorvix device was not switched to "
     "bootloader mode."},
    {"RestoreLog3", "Could not update the list of applications to restore."},
    {"RestoreLog4", "Could not read the list of applications to restore."},
    {"RestoreLog5",
     "These applications are not offered by the update server and cannot be restored now: "},
    {"RestoreLog6", "These applications are not yet restored: "},
    {"RestoreLog7", ". Plug your Quorvix device in again to retry."},
    {"RestoreLog8", "The list is kept in the file: "},
    {"RestoreLog9",
     "The application was not uninstalled, as the list of applications to restore may still "
     "name it."},
    {"RestoreLog10", ". The system says: %1."},
    {"RestoreLog11", ". It is in use by another copy of the program, which holds %1."},
    {"ScriptLog1", "Could not write the script file %1: %2."},
    {"DeviceLog1",
     "Your Quorvix device could not be opened: %1. See \"Device access on Linux\" in the README."},
    {"DeviceLog2", "Your Quorvix device could not be read: %1. Please plug it in again."},
    {"VmBlue1", "Your Bluetooth is up to date"},
    {"VmBlue2", "Current blue tooth version: "},
    {"VmBlue3", "Your firmware is up to date"},
    {"network", VOR_WEB_PAGE},
    {"BluetoothUpdateSuccessTip",
     "The Bluetooth update will cause the connection key saved by the device to change. You need "
     "to delete the connected Bluetooth device on the phone, and then pair/connect the Bluetooth "
     "again."},
};

// Chinese texts under the same keys as the English table. When this table is filled after the
// English one into a single map, each key listed here replaces the English text, and a key absent
// here keeps the map's earlier text. The %1 and %2 markers keep the same numbers as in the English
// entries, so one set of arg calls serves both languages. The "network" entry takes
// VOR_WEB_PAGE_ZH in place of the English page.
const Entry kChinese[] = {
    {"IconTitle", "Quorvix"},
    {"Application", "应用"},
    {"Firmware", "固件"},
    {"Bluetooth", "蓝牙升级"},
    {"Notinstall", "未安装"},
    {"MyApplication", "我的应用"},
    {"BeforInsertTip", "请先插入您的 Quorvix 设备。"},
    {"VerifyDevic", "正在验证您的 Quorvix 设备，这可能需要几秒钟。"},
    {"ErrorCode", "错误码"},
    {"MoreOne", "请勿同时插入多个 Quorvix 设备。"},
    {"OtherError", "其他错误，请重试并反馈至 " VOR_SUPPORT_EMAIL},
    {"ConnectionFailed", "连接失败，请检查您的网络连接后重试。"},
    {"CurrentVer", "当前版本"},
    {"Update", "升级"},
    {"Uninstall", "卸载"},
    {"VersionInfo", "版本信息"},
    {"Log", "日志"},
    {"HotLogg", "日志信息"},
    {"ServerVer", "服务器版本"},
    {"Install", "安装"},
    {"NewVersion1", "发现新版本的 "},
    {"NewVersion2", " 应用，确定要升级该应用吗？"},
    {"OK", "确定"},
    {"Cancel", "取消"},
    {"FirmwareUpdate", "固件升级"},
    {"FirmwareTip1", "您的 Quorvix 有新的固件版本可用。"},
    {"FirmwareTip2", "建议升级您的 Quorvix 设备，以获得新功能和完整的安全保护。"},
    {"FirmwareUpdateLog", "固件升级日志"},
    {"OkTip",
     "请确认您已备份 Quorvix "
     "设备的助记词。固件升级过程中设备数据可能被清除，设备上的所有数字货币应用也将被删除。"},
    {"OkReturn", "是的，我确定助记词就在手边。"},
    {"CurrentCosVer", "当前固件版本："},
    {"InsertFailed", kChineseAuthFailure},
    {"UpdateBtnTip", " 应用已是最新版本。"},
    {"Installed", "已安装"},
    {"AuthenticationSuccess", "认证成功！"},
    {"NoApp", "这里什么也没有，请安装一些应用！"},
    {"AllInstalled", "所有应用均已安装，请尽情使用。"},
    {"Uninstall1", "您即将卸载 "},
    {"Uninstall2", " 应用。在重新安装之前，您的设备将无法提供与 "},
    {"Uninstall3", " 相关的任何服务。\n\n确定要卸载 "},
    {"Uninstall4", " 应用吗？"},
    {"Install1", "\n\n确定要将 "},
    {"Install2", " 应用添加到您的 Quorvix 设备吗？"},
    {"Update1", "\n\n发现新版本的 "},
    {"Update2", " 应用，确定要升级 "},
    {"Update3", " 应用吗？"},
    {"StartUpdate", "开始升级？"},
    {"StartUpdate11", "开始升级"},
    {"Updating", "升级中"},
    {"Pop1", "在设备上确认后，您的 Quorvix 将切换到 BOOTLOADER 模式。"},
    {"GlobalTips1", "在设备上确认后，您的 Quorvix 将切换到 BOOTLOADER 模式。"},
    {"GlobalTips2",
     "注意：您的 Quorvix "
     "上的所有数字货币应用将被删除并恢复。在设备切换回正常模式之前，请保持连接。"},
    {"BlCos1",
     "您的 Quorvix 设备处于 bootloader 模式。在固件升级完成并切换回正常模式之前，请保持连接。"},
    {"BlCos2", "我现在不想升级，将我的 Quorvix 设备切换回正常模式。"},
    {"BlCos3", "原有固件已损坏，请升级您的 Quorvix。"},
    {"BlCos4", "切换回去"},
    {"BlCos5", "我现在就要升级我的 Quorvix。"},
    {"GlobalMessage1", "正在恢复应用，请勿断开您的 Quorvix 设备。"},
    {"GlobalMessage2",
     "进入 Bootloader 模式失败，或您已在设备上取消了固件升级。请连接您的设备后重试。"},
    {"GlobalMessage3", "请稍候..."},
    {"StartUpdateTip1", "请查看您的 Quorvix 设备屏幕，按 OK 键确认升级，或按 C 键取消。"},
    {"StartUpdateTip01", "  您的 Quorvix 有新版本可用"},
    {"StartUpdateTip02", "  固件："},
    {"StartUpdateTip03", "  蓝牙："},
    {"StartUpdateTip04", "  请前往相应页面进行升级。"},
    {"PageBlue1", "蓝牙有新版本可用。"},
    {"PageBlue2", "蓝牙升级日志"},
    {"PageBlue3", "为避免设备工作异常，请确保固件"},
    {"PageBlue4", "和蓝牙均为最新版本后再使用您的设备。"},
    {"PageBlue5", "最新版本："},
    {"AppLog1", "未知错误，请重试。\n卸载脚本缺失，请联系 " VOR_SUPPORT_EMAIL " 获取技术支持。"},
    {"AppLog2", "正在从 Quorvix 设备收集数据。"},
    {"AppLog3", "数据收集完成。"},
    {"AppLog4", "数据收集失败，请拔出您的 Quorvix 设备后重新插入。"},
    {"AppLog5", "正在从服务器收集数据。"},
    {"AppLog6", "未知错误，请重试。\n安装脚本缺失，请联系 " VOR_SUPPORT_EMAIL " 获取技术支持。"},
    {"AppLog7", " 出错，请重试。"},
    {"ServerLog1", "无法从升级服务器获取应用列表。"},
    {"ServerLog2", "无法从升级服务器获取蓝牙升级。"},
    {"RestoreLog1", "无法读取您的 Quorvix 设备上的应用，设备未切换到 bootloader 模式。请重试。"},
    {"RestoreLog2", "无法记录待恢复的应用，您的 Quorvix 设备未切换到 bootloader 模式。"},
    {"RestoreLog3", "无法更新待恢复应用列表。"},
    {"RestoreLog4", "无法读取待恢复应用列表。"},
    {"RestoreLog5", "升级服务器未提供以下应用，暂时无法恢复："},
    {"RestoreLog6", "以下应用尚未恢复："},
    {"RestoreLog7", "。请重新插入您的 Quorvix 设备以重试。"},
    {"RestoreLog8", "该列表保存在文件："},
    {"RestoreLog9", "应用未卸载，因为待恢复应用列表中可能仍有该应用。"},
    {"RestoreLog10", "。系统提示：%1。"},
    {"RestoreLog11", "。该列表正被本程序的另一个副本使用，它持有 %1。"},
    {"ScriptLog1", "无法写入脚本文件 %1：%2。"},
    {"DeviceLog1",
     "无法打开您的 Quorvix 设备：%1。请参阅 README 中的“Device access on Linux”一节。"},
    {"DeviceLog2", "无法读取您的 Quorvix 设备：%1。请重新插入设备。"},
    {"VmBlue1", "您的蓝牙已是最新版本"},
    {"VmBlue2", "当前蓝牙版本："},
    {"VmBlue3", "您的固件已是最新版本"},
    {"network", VOR_WEB_PAGE_ZH},
    {"BluetoothUpdateSuccessTip",
     "蓝牙升级后设备保存的连接密钥会改变。您需要在手机上删除已连接的蓝牙设备，然后重新配对连接。"},
};

// Takes the array by reference, so N is deduced from the table itself: adding or removing an entry
// needs no hand-kept count, and a bare pointer cannot be passed in.
template <size_t N>
void fill(QMap<QString, QString>& map, const Entry (&entries)[N]) {
    // Each pair is decoded from UTF-8 into QString, and QMap::insert replaces any text already
    // under the key. The Chinese texts decode correctly only when the compiler stores narrow
    // literals as UTF-8. For example, a map holding "OK"→"OK" holds "OK"→"确定" after a Chinese
    // fill, while keys the table lacks are left untouched.
    for (const Entry& e : entries) map.insert(QString::fromUtf8(e.key), QString::fromUtf8(e.text));
}

}  // namespace

// On an empty map this gives exactly the English catalogue.
void fillEnglishTexts(QMap<QString, QString>& map) { fill(map, kEnglish); }

// On an empty map this gives only the keys the Chinese table has; to get Chinese with an English
// fallback, fill English first and then this.
void fillChineseTexts(QMap<QString, QString>& map) { fill(map, kChinese); }
