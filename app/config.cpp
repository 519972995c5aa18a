/*
 * Builds a fixed map of section keys to display texts at construction; an unknown key yields an
 * empty QString through QMap::value.
 */
#include "config.h"

Config::Config() { Init(); }

Config::~Config() = default;

void Config::Init() {
    m_names.insert(QStringLiteral("IconTitle"), QStringLiteral("Vorlane Sabre"));
    m_names.insert(QStringLiteral("Application"), QStringLiteral("application"));
    m_names.insert(QStringLiteral("Firmware"), QStringLiteral("Firmware"));
    m_names.insert(QStringLiteral("blueTooth"), QStringLiteral("Bluetooth"));
}

QString Config::GetValueForName(const QString& name) const { return m_names.value(name); }
