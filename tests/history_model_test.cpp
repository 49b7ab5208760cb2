// The history list's rows over a real History.dat, changed meanwhile by plain SQL as other programs
// would.
#include "ui/history_model.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QIcon>
#include <QSignalSpy>
#include <string>
#include <vector>

#include "support/sql_fixture.h"

namespace yjx {
namespace {

using test::QuerySql;
using test::RunSql;

class HistoryModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::MakeHistoryFile(path_);
        RunSql(path_,
               "INSERT INTO records VALUES(0, '一', 'EMS快递', 'ems', 'EA111111111CN', '2013年6月9日');"
               "INSERT INTO records VALUES(0, '二', '顺丰快递', 'shunfeng', '222222222222', "
               "'2013年6月9日14时30分');"
               "INSERT INTO records VALUES(0, '三', 'UPS', 'ups', '1Z3333333333', '2013年6月9日8时')");
    }

    bool Open() { return bool(repo_.Open(QString::fromStdString(path_))); }

    std::string Cell(int row, int column) const {
        return model_.index(row, column).data().toString().toStdString();
    }

    // A row as the list shows it, its cells joined by '|'.
    std::string Row(int row) const {
        std::string out;
        for (int column = 0; column < model_.columnCount(); ++column) {
            // Not "|" + Cell(...): MinGW's GCC 12 warns of an overlap that cannot happen (-Wrestrict).
            if (column) out += '|';
            out += Cell(row, column);
        }
        return out;
    }

    test::TempCwd cwd_;
    std::string path_ = cwd_.Path("History.dat");
    HistoryRepository repo_;
    HistoryModel model_{repo_};
};

TEST_F(HistoryModelTest, ListsEveryRecordNumberedFromOneWithItsFields) {
    ASSERT_TRUE(Open());
    QSignalSpy resets(&model_, &QAbstractItemModel::modelReset);
    model_.Refresh();
    EXPECT_EQ(resets.count(), 1);
    ASSERT_EQ(model_.rowCount(), 3);
    ASSERT_EQ(model_.columnCount(), 6);
    // Never checked: no state.
    EXPECT_EQ(Row(0), "1|一|EA111111111CN|EMS快递|2013年6月9日|");
    EXPECT_EQ(Row(1), "2|二|222222222222|顺丰快递|2013年6月9日14时30分|");
    EXPECT_EQ(Row(2), "3|三|1Z3333333333|UPS|2013年6月9日8时|");
    EXPECT_EQ(QuerySql(path_, "SELECT group_concat(id) FROM records"), "1,2,3");

    std::vector<std::string> headings;
    for (int column = 0; column < 6; ++column)
        headings.push_back(
            model_.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString().toStdString());
    EXPECT_EQ(headings,
              (std::vector<std::string>{"id", "备注名称", "快递单号", "快递公司", "查询时间", "状态"}));
    EXPECT_FALSE(model_.headerData(0, Qt::Vertical, Qt::DisplayRole).isValid());
    EXPECT_FALSE(model_.index(3, 0).isValid());
    EXPECT_EQ(model_.rowCount(model_.index(0, 0)), 0);  // a table: no row has rows under it

    for (int row = 0; row < 3; ++row) {
        const auto record = repo_.Read(model_.KeyAt(row), LockWait::Action);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->number.toStdString(), Cell(row, 2));
    }
    EXPECT_EQ(model_.KeyAt(3), 0);
    EXPECT_EQ(model_.KeyAt(-1), 0);
}

TEST_F(HistoryModelTest, RowsCountFromOneEvenWhereTheNumberingCannotBeWritten) {
    RunSql(path_, "UPDATE records SET id = rowid + 6; DELETE FROM records WHERE rowid = 1");
    bool opened = false;
    ASSERT_TRUE(test::OpenedReadOnly(path_, [&] { opened = Open(); }));
    ASSERT_TRUE(opened);
    model_.Refresh();
    ASSERT_EQ(model_.rowCount(), 2);
    EXPECT_EQ(Row(0), "1|二|222222222222|顺丰快递|2013年6月9日14时30分|");
    EXPECT_EQ(Cell(1, 0), "2");
    EXPECT_EQ(QuerySql(path_, "SELECT group_concat(id) FROM records"), "8,9");
}

TEST_F(HistoryModelTest, LongAndMarkupLikeTextsAreShownAsPlainTextCutShort) {
    RunSql(path_,
           "INSERT INTO records VALUES(0, replace(printf('%2000000s', ''), ' ', '长'), '<b>UPS</b>', 'ups', "
           "'1Z', 't')");
    ASSERT_TRUE(Open());
    model_.Refresh();
    EXPECT_EQ(model_.index(3, 1).data().toString(), QString(1024, QChar(0x957F)) + QChar(0x2026));
    EXPECT_EQ(Cell(3, 3), "<b>UPS</b>");
}

TEST_F(HistoryModelTest, ARowKeepsItsRecordWhileOtherProgramsChangeTheFile) {
    ASSERT_TRUE(Open());
    model_.Refresh();
    EXPECT_EQ(Cell(2, 2), "1Z3333333333");
    // Another program deletes the first record and renumbers: row 2 still stands for the third
    // record, read afresh for the first time now.
    RunSql(path_, "DELETE FROM records WHERE rowid = 1; UPDATE records SET id = id - 1");
    EXPECT_EQ(Cell(1, 2), "222222222222");
    EXPECT_EQ(Cell(1, 0), "2");
    // A row whose record has gone shows empty.
    EXPECT_EQ(Row(0), "1|||||");

    model_.Refresh();
    ASSERT_EQ(model_.rowCount(), 2);
    EXPECT_EQ(Row(0), "1|二|222222222222|顺丰快递|2013年6月9日14时30分|");
    EXPECT_EQ(Cell(1, 1), "三");
    // What was shown is read again after a refresh.
    RunSql(path_, "UPDATE records SET 备注名称 = '改了' WHERE rowid = 3");
    EXPECT_EQ(Cell(1, 1), "三");
    model_.Refresh();
    EXPECT_EQ(Cell(1, 1), "改了");
}

TEST_F(HistoryModelTest, ARowThatCannotBeReadNowShowsEmptyAndIsReadAgainLater) {
    RunSql(path_, "UPDATE records SET 公司代码 = x'00ff' WHERE rowid = 3");
    ASSERT_TRUE(Open());
    model_.Refresh();
    EXPECT_EQ(Row(2), "3|||||");  // a field of the wrong kind
    {
        test::LockedFile lock(path_);
        EXPECT_EQ(Row(0), "1|||||");
        // Still locked when the list is refreshed: the rows stay.
        model_.Refresh();
        EXPECT_EQ(model_.rowCount(), 3);
        EXPECT_EQ(Row(1), "2|||||");
    }
    QCoreApplication::processEvents();  // the next repaint
    EXPECT_EQ(Row(0), "1|一|EA111111111CN|EMS快递|2013年6月9日|");
    RunSql(path_, "UPDATE records SET 公司代码 = 'ups' WHERE rowid = 3");
    QCoreApplication::processEvents();
    EXPECT_EQ(Row(2), "3|三|1Z3333333333|UPS|2013年6月9日8时|");
}

TEST_F(HistoryModelTest, WithoutAFileThereAreNoRows) {
    ASSERT_TRUE(Open());
    model_.Refresh();
    ASSERT_EQ(model_.rowCount(), 3);
    EXPECT_FALSE(repo_.Open(QString::fromStdString(cwd_.Path("missing.dat"))));
    QSignalSpy resets(&model_, &QAbstractItemModel::modelReset);
    model_.Refresh();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model_.rowCount(), 0);
    EXPECT_EQ(model_.KeyAt(0), 0);
}

TEST_F(HistoryModelTest, SavesAndDeletesAreListedRenumberedAfterARefresh) {
    ASSERT_TRUE(Open());
    model_.Refresh();
    EXPECT_TRUE(repo_.Add({0, QStringLiteral("四"), QStringLiteral("中通快递"), QStringLiteral("zhongtong"),
                           QStringLiteral("ZT1"), QStringLiteral("t")}));
    const auto second = repo_.Read(model_.KeyAt(1), LockWait::Action);
    ASSERT_TRUE(second);
    EXPECT_TRUE(repo_.Remove(*second));
    model_.Refresh();
    ASSERT_EQ(model_.rowCount(), 3);
    EXPECT_EQ(Row(2), "3|四|ZT1|中通快递|t|");
    EXPECT_EQ(QuerySql(path_, "SELECT group_concat(id) FROM (SELECT id FROM records ORDER BY rowid)"),
              "1,2,3");
    EXPECT_TRUE(repo_.Clear());
    model_.Refresh();
    EXPECT_EQ(model_.rowCount(), 0);
}

// A save adds its row without reading every record again, unless the file no longer holds just the
// rows listed: then the list is made anew, and another program's record shows too.
TEST_F(HistoryModelTest, ASavedRecordIsAddedAsARowOrTheListIsMadeAnew) {
    ASSERT_TRUE(Open());
    model_.Refresh();
    const auto record = [](const char* number) {
        return HistoryRecord{0,
                             QStringLiteral("新"),
                             QStringLiteral("EMS快递"),
                             QStringLiteral("ems"),
                             QString::fromLatin1(number),
                             QStringLiteral("t")};
    };
    QSignalSpy inserted(&model_, &QAbstractItemModel::rowsInserted);
    QSignalSpy resets(&model_, &QAbstractItemModel::modelReset);
    const auto first = repo_.Add(record("EA4"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->number, 4);
    model_.ShowAdded(*first);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(model_.rowCount(), 4);
    EXPECT_EQ(Row(3), "4|新|EA4|EMS快递|t|");

    RunSql(path_, "INSERT INTO records VALUES(5, '别的程序', 'UPS', 'ups', '1Z5', 't')");
    const auto second = repo_.Add(record("EA6"));
    ASSERT_TRUE(second);
    model_.ShowAdded(*second);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(resets.count(), 1);
    ASSERT_EQ(model_.rowCount(), 6);
    EXPECT_EQ(Row(4), "5|别的程序|1Z5|UPS|t|");
    EXPECT_EQ(Row(5), "6|新|EA6|EMS快递|t|");
}

// A state found for a parcel shows in the rows of its records that were read before, and only in
// those: the others are read afresh when they are shown.
TEST_F(HistoryModelTest, AChangedStateShowsInTheRowsOfItsParcelOnly) {
    RunSql(path_, "INSERT INTO records VALUES(0, '四', 'EMS快递', 'ems', 'EA111111111CN', 't')");
    ASSERT_TRUE(Open());
    model_.Refresh();
    for (int row = 0; row < 3; ++row) Row(row);  // shown: row 3 is not
    ASSERT_TRUE(repo_.KeepState({QStringLiteral("ems"), QStringLiteral("EA111111111CN")},
                                {QStringLiteral("已签收"), QStringLiteral("t"), QStringLiteral("签收"), 1}));
    QSignalSpy changed(&model_, &QAbstractItemModel::dataChanged);
    model_.StatesChanged({{QStringLiteral("ems"), QStringLiteral("EA111111111CN")},
                          {QStringLiteral("ups"), QStringLiteral("nowhere")}});
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex(), model_.index(0, 0));
    EXPECT_EQ(changed[0][1].toModelIndex(), model_.index(0, HistoryModel::kColumnCount - 1));
    EXPECT_EQ(Row(0), "1|一|EA111111111CN|EMS快递|2013年6月9日|已签收");
    EXPECT_EQ(Row(1), "2|二|222222222222|顺丰快递|2013年6月9日14时30分|");
    EXPECT_EQ(Row(3), "4|四|EA111111111CN|EMS快递|t|已签收");
    EXPECT_FALSE(model_.index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_TRUE(model_.index(1, 1).data(Qt::ToolTipRole).isNull());
}

}  // namespace
}  // namespace yjx
