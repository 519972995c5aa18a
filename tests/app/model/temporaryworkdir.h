#pragma once
// A fixture that runs each test in an empty working directory of its own, for code that reads
// or writes files of fixed name there.

#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <QTemporaryDir>

template <typename Base = ::testing::Test>
class InTemporaryWorkDir : public Base {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
    }
    void TearDown() override { QDir::setCurrent(previous); }

    QTemporaryDir dir;
    QString previous;
};
