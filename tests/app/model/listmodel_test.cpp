/*
 * Checks AppletListModel as a Qt list model. It checks the fixed table of role numbers and names,
 * and that a new model is empty and passes QAbstractItemModelTester. It also checks that get() of
 * a row that does not exist still answers every role name with an invalid value.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

#include "appletlistmodel.h"

namespace {

TEST(ListModel, RoleTable) {
    AppletListModel model;
    // The roles start at Qt::UserRole + 1, which is 257, and run in this order to 266. QML reads
    // them by name, and the numbers are compared too.
    const QHash<int, QByteArray> expected = {{257, "appletName"},       {258, "aid"},
                                             {259, "version"},          {260, "size"},
                                             {261, "describe"},         {262, "status"},
                                             {263, "serverNewVersion"}, {264, "keyNewVersion"},
                                             {265, "keyModelData"},     {266, "serverModelData"}};
    EXPECT_EQ(model.roleNames(), expected);
}

TEST(ListModel, EmptyAfterConstruction) {
    AppletListModel model;
    // In Fatal mode the tester stops the test at the first rule of the model contract that it
    // finds broken.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.rowCount(), 0);
    // On an empty model, index(0, 0) is an invalid index, and data() must give an invalid QVariant
    // for it.
    EXPECT_FALSE(model.data(model.index(0, 0), 257).isValid());
    EXPECT_TRUE(model.keyAt(0).isEmpty());
    EXPECT_FALSE(model.getIsVerifySuccess());
}

class GetOutOfRange : public ::testing::TestWithParam<int> {};

TEST_P(GetOutOfRange, GivesTheTenNamesWithInvalidValues) {
    AppletListModel model;
    const QVariantMap row = model.get(GetParam());
    EXPECT_EQ(row.size(), 10);
    for (const QByteArray& name : model.roleNames()) {
        ASSERT_TRUE(row.contains(QString::fromUtf8(name)));
        EXPECT_FALSE(row.value(QString::fromUtf8(name)).isValid());
    }
}

// On an empty model, every index here is out of range, including 0, and the negative index checks
// that get() does not fail below zero.
INSTANTIATE_TEST_SUITE_P(Rows, GetOutOfRange, ::testing::Values(-1, 0, 1, 1000));

}  // namespace
