/*
 * Reads the server address from a file in the working directory, or returns the given default.
 */
#include "serveraddress.h"

#include <QDebug>
#include <QDir>
#include <fstream>

std::string readServerAddress(const std::string& defaultEndpoint) {
    qDebug().noquote() << "current Dir:" << QDir::currentPath();
    std::ifstream file("ip_config.info");
    if (!file.is_open()) {
        qDebug().noquote() << "ip_config.info open failed.";
        return defaultEndpoint;
    }
    std::string word;
    // `>>` skips leading whitespace and stops at the next, so only the first word counts.
    if (file >> word) return word;
    return defaultEndpoint;
}
