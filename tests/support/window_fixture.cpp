/*
 * Helpers for tests that drive the real main window. Start builds the window with the fixture's
 * scripted dialogs and with settings that point at the loopback fake service. PressQuery and
 * RequerySelected each trigger one query through the widgets and wait for
 * QueryPage::queryFinished. AddRecord writes rows straight into History.dat in the temporary
 * current folder with RunSql, while SelectCompany and Rows set and read the window's widgets.
 */
#include "support/window_fixture.h"

#include <QSignalSpy>
#include <functional>

namespace yjx::test {

TrackingSettings WindowFixture::Tracking() const {
    // The fake service's own host, paired with the fixed test key; the key is plain ASCII, so
    // Latin-1 reads it as it is.
    return {QString::fromStdString(service.Host()), QString::fromLatin1(kTestKey)};
}

std::unique_ptr<MainWindow> WindowFixture::Start() {
    auto window = std::make_unique<MainWindow>(dialogs, Tracking());
    window->OnCreated();
    window->show();
    return window;
}

namespace {

::testing::AssertionResult WaitForQuery(MainWindow& window, const std::function<void()>& ask) {
    // The spy exists before ask() runs, so a queryFinished emitted inside ask() itself is still
    // caught.
    QSignalSpy finished(window.queryPage, &QueryPage::queryFinished);
    ask();
    // An answer already caught during ask() needs no wait; otherwise at most 30 s pass before the
    // helper reports failure.
    if (finished.isEmpty() && !finished.wait(30000)) return ::testing::AssertionFailure() << "no answer came";
    return ::testing::AssertionSuccess();
}

}  // namespace

::testing::AssertionResult WindowFixture::PressQuery(MainWindow& window) {
    return WaitForQuery(window, [&] { window.queryPage->QueryClicked(); });
}

::testing::AssertionResult WindowFixture::RequerySelected(MainWindow& window) {
    return WaitForQuery(window, [&] { window.historyPage->RequeryFromHistory(); });
}

void WindowFixture::AddRecord(int id, const char* remark, const char* company, const char* code,
                              const char* number, const char* time) {
    // The six values go in column order: id, remark, company, code, number, time. For example,
    // AddRecord(1, "r", "c", "yt", "123") inserts (1,'r','c','yt','123','2013年6月9日').
    RunSql(cwd.Path("History.dat"), "INSERT INTO records VALUES(" + std::to_string(id) + ",'" + remark +
                                        "','" + company + "','" + code + "','" + number + "','" + time +
                                        "')");
}

void WindowFixture::SelectCompany(MainWindow& window, const char* name) {
    const int index = window.queryPage->companySelector->findText(QString::fromUtf8(name));
    // An ASSERT in a void helper only returns from the helper; the calling test goes on unless it
    // checks HasFatalFailure.
    ASSERT_GE(index, 0) << name;
    window.queryPage->companySelector->setCurrentIndex(index);
}

std::vector<std::string> WindowFixture::Rows(const ReportList& list) {
    std::vector<std::string> rows;
    // The model's column count, read once, is used for every row.
    const int columns = list.model()->columnCount();
    for (int r = 0; r < list.RowCount(); ++r) {
        std::string row;
        for (int c = 0; c < columns; ++c) {
            // Not "|" + the cell: MinGW's GCC 12 warns of an overlap that cannot happen (-Wrestrict).
            if (c) row += '|';
            // A row of cells "a" and "b" becomes "a|b"; toStdString gives UTF-8.
            row += list.model()->index(r, c).data().toString().toStdString();
        }
        rows.push_back(row);
    }
    return rows;
}

}  // namespace yjx::test
