// Device-screen pictures: the scripts of a picture set, from the last image request, handed to
// the controller in the set's order.

#include <QDebug>
#include <memory>

#include "appletlistmodel.h"
#include "cvorkeyhelpers.h"
#include "flowlock.h"
#include "imagesets.h"

std::vector<std::string> AppletListModel::imageScripts(const ImageNumbers& numbers) const {
    std::vector<std::string> scripts;
    const auto& map = m_serverImageScriptMapInfo.imageScriptMap;
    for (const std::string& number : numbers) {
        const auto found = map.find(number);
        scripts.push_back(found == map.end() ? std::string() : found->second.imageScript);
    }
    return scripts;
}

void AppletListModel::showImages(const ImageNumbers& numbers, bool pipeFirst) {
    // A failed pipe has logged its own line.
    if (pipeFirst && !openPipe(false)) return;
    m_key.ExcuteImageScriptThread(imageScripts(numbers));
}

void AppletListModel::sendBootloaderLogo() {
    const std::vector<std::string> lines =
        split(imageScripts({kBootloaderLogoImage}).front(), '\n', true);
    for (const std::string& line : lines) qDebug().noquote() << QString::fromStdString(line);
    m_key.ExcuteImageScriptThread(lines);
}

void AppletListModel::showImageSet(const ImageNumbers& numbers, bool pipeFirst) {
    runFlow([&] { showImages(numbers, pipeFirst); },
            [](const std::exception& e) { qDebug().noquote() << "showImages:" << e.what(); });
}

void AppletListModel::testImageScript(QString imgQstring) {
    showImageSet({imgQstring.toUtf8().toStdString()}, true);
}

void AppletListModel::storeBootloaderLogo() {
    runFlow(
        [this] { sendBootloaderLogo(); },
        [](const std::exception& e) { qDebug().noquote() << "storeBootloaderLogo:" << e.what(); });
}

void AppletListModel::showBitMapLogo() { showImageSet(kLogoImages, false); }

void AppletListModel::showBitMapPrepareToUpdate() {
    // The bootloader page calls this on the GUI thread just before it starts the update. The lock
    // is taken here, briefly, so the pictures come before the update; the pipe and the pictures
    // go to a worker.
    // It comes before the update it prepares, which claims the device itself.
    if (m_key.busy().running()) {
        // Refused like any request while an operation runs: the running one's lines stay its own.
        logRefusal("showBitMapPrepareToUpdate");
        return;
    }
    auto flow = std::make_shared<std::unique_lock<FlowMutex>>(m_flowMutex, std::defer_lock);
    if (!flow->try_lock_for(kGuiFlowWait)) {
        qDebug().noquote() << "showBitMapPrepareToUpdate: another workflow is still running";
        logFailure("showBitMapPrepareToUpdate");
        return;
    }
    m_workers.start([this, flow] {
        try {
            showImages(kPrepareToUpdateImages, true);
        } catch (const std::exception& e) {
            qDebug().noquote() << "showBitMapPrepareToUpdate:" << e.what();
        }
        flow->unlock();
    });
}

void AppletListModel::showBitMapBlueToothToUpdate() { showImageSet(kBlueToothUpdateImages, true); }

void AppletListModel::showBitMapUpdateCompleted() { showImageSet(kUpdateCompletedImages, false); }

void AppletListModel::showBitMapUpdateFailed() { showImageSet(kUpdateFailedImages, false); }

void AppletListModel::showBitMapUpdateFailedThread() {
    m_workers.start([this] { showBitMapUpdateFailed(); });
}

void AppletListModel::showBitMapRollback() { showImageSet(kRollbackImages, false); }

void AppletListModel::showBitMapClean() { showImageSet(kCleanImages, false); }
