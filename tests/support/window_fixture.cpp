#include "support/window_fixture.h"

#include "platform/text/codec.h"

namespace yjx::test {

TrackingSettings WindowFixture::Tracking(int idleWaitMs) const {
    TrackingSettings settings{service.Host(), kTestKey, {}};
    settings.fetch.idleWaitMs = idleWaitMs;
    return settings;
}

std::unique_ptr<MainWindow> WindowFixture::Start(int idleWaitMs) {
    auto window = std::make_unique<MainWindow>(dialogs, Tracking(idleWaitMs));
    window->OnCreated();
    // What the tests do to the file as another program would must not meet the index being built.
    window->History().Database().FinishIndexing();
    window->show();
    return window;
}

void WindowFixture::AddRecord(int id, const char* remark, const char* company, const char* code,
                              const char* number, const char* time) {
    RunSql(cwd.Path("History.dat"), "INSERT INTO records VALUES(" + std::to_string(id) + ",'" + remark +
                                        "','" + company + "','" + code + "','" + number + "','" + time +
                                        "')");
}

void WindowFixture::SelectCompany(MainWindow& window, const char* name) {
    const int index = window.快递查询页->组合框1->findText(QString::fromUtf8(name));
    ASSERT_GE(index, 0) << name;
    window.快递查询页->组合框1->setCurrentIndex(index);
}

std::vector<std::string> WindowFixture::Rows(const ReportList& list) {
    std::vector<std::string> rows;
    const int columns = list.model()->columnCount();
    for (int r = 0; r < list.RowCount(); ++r) {
        std::string row;
        for (int c = 0; c < columns; ++c) row += (c ? "|" : "") + GbkToUtf8(list.CellText(r, c));
        rows.push_back(row);
    }
    return rows;
}

}  // namespace yjx::test
