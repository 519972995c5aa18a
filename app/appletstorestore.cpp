#include "appletstorestore.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

// Far above any real record; a bigger file is not one of ours.
constexpr qint64 kLargestFile = 1 << 20;

bool isHexText(const QString& text) {
    if (text.isEmpty() || text.size() % 2 != 0) return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return false;
    }
    return true;
}

}  // namespace

QByteArray formatAppletsToRestore(const AppletsToRestore& record) {
    QJsonArray devices;
    for (const auto& device : record) {
        QJsonArray applets;
        for (const auto& applet : device.second) {
            QJsonObject entry;
            entry.insert(QStringLiteral("aid"), QString::fromStdString(applet.first));
            entry.insert(QStringLiteral("name"), QString::fromStdString(applet.second.name));
            entry.insert(QStringLiteral("version"), QString::fromStdString(applet.second.version));
            applets.append(entry);
        }
        QJsonObject entry;
        entry.insert(QStringLiteral("serial"), QString::fromStdString(device.first));
        entry.insert(QStringLiteral("applets"), applets);
        devices.append(entry);
    }
    QJsonObject root;
    root.insert(QStringLiteral("devices"), devices);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<AppletsToRestore> parseAppletsToRestore(const QByteArray& bytes, QString& why) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        why = error.errorString();
        return std::nullopt;
    }
    const QJsonValue devices = document.object().value(QStringLiteral("devices"));
    if (!document.isObject() || !devices.isArray()) {
        why = QStringLiteral("no list of devices");
        return std::nullopt;
    }
    AppletsToRestore record;
    for (const QJsonValue& device : devices.toArray()) {
        const QJsonValue serial = device.toObject().value(QStringLiteral("serial"));
        const QJsonValue applets = device.toObject().value(QStringLiteral("applets"));
        if (!serial.isString() || serial.toString().isEmpty() || !applets.isArray()) {
            why = QStringLiteral("a device without serial or applets");
            return std::nullopt;
        }
        AppletsOfDevice& held = record[serial.toString().toStdString()];
        for (const QJsonValue& applet : applets.toArray()) {
            const QJsonObject entry = applet.toObject();
            const QJsonValue aid = entry.value(QStringLiteral("aid"));
            const QJsonValue name = entry.value(QStringLiteral("name"));
            const QJsonValue version = entry.value(QStringLiteral("version"));
            if (!aid.isString() || !isHexText(aid.toString()) || !name.isString() ||
                !version.isString()) {
                why = QStringLiteral("an applet without AID, name or version");
                return std::nullopt;
            }
            held[aid.toString().toStdString()] =
                AppletToRestore{name.toString().toStdString(), version.toString().toStdString()};
        }
        if (held.empty()) record.erase(serial.toString().toStdString());
    }
    return record;
}

AppletsToRestore loadAppletsToRestore(const QString& path) {
    QFile file(path);
    if (!file.exists()) {
        qDebug().noquote() << "appletsToRestore: no file, nothing to restore";
        return {};
    }
    if (!file.open(QIODevice::ReadOnly) || file.size() > kLargestFile) {
        qDebug().noquote() << "appletsToRestore: cannot read" << path << ", nothing to restore";
        return {};
    }
    QString why;
    const std::optional<AppletsToRestore> record = parseAppletsToRestore(file.readAll(), why);
    if (!record) {
        qDebug().noquote() << "appletsToRestore: malformed file (" + why + "), nothing to restore";
        return {};
    }
    return *record;
}

bool saveAppletsToRestore(const QString& path, const AppletsToRestore& record) {
    if (record.empty()) {
        if (QFile::exists(path) && !QFile::remove(path)) {
            qDebug().noquote() << "appletsToRestore: cannot remove" << path;
            return false;
        }
        return true;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(formatAppletsToRestore(record)) < 0 ||
        !file.commit()) {
        qDebug().noquote() << "appletsToRestore: cannot write" << path << ":" << file.errorString();
        return false;
    }
    return true;
}
