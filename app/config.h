#pragma once

#include <QMap>
#include <QString>

// Display names of the program's sections by key.
class Config {
public:
    Config();
    ~Config();

    // The text of `name`, or an empty text for an unknown name.
    QString GetValueForName(const QString& name) const;

private:
    void Init();

    QMap<QString, QString> m_names;
};
