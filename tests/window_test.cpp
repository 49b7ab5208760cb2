// The real main window on the offscreen platform, with History.dat files in a temporary folder.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QFontDatabase>
#include <QHeaderView>
#include <QMenuBar>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <fstream>
#include <iterator>

#include "app/startup.h"
#include "platform/widgets/font_warmup.h"
#include "support/window_fixture.h"
#include "tracking/courier_table.h"
#include "ui/main_window.h"

// Places read as x, y, width × height in failure messages.
void PrintTo(const QRect& rect, std::ostream* out) {
    *out << rect.x() << ", " << rect.y() << ", " << rect.width() << " x " << rect.height();
}

namespace yjx {
namespace {

using test::QuerySql;
using test::RunSql;

// Tests build the real MainWindow, either directly with the fixture's recording dialogs or through
// Start, which also reads History.dat, and check its fixed frame, font, icon, control geometry
// under two styles, list columns, tab order, the company selector's filling, history renumbering,
// and how unreadable or damaged history files are reported. Answers and inputs for prompts are
// queued on dialogs before the action that raises them, and the messages shown are read back
// afterwards through dialogs.shown and Messages(). Query replies come from the fixture's fake
// service, set with SetDefault before PressQuery, and the requests it received are checked through
// Requests().
class WindowTest : public test::WindowFixture {};

using test::FileBytes;

// The frame's outer size is 405 × 349 and min equal to max means it cannot be resized; centring
// uses integer division, so on an 800 × 600 screen the corner lands at (197, 125).
TEST_F(WindowTest, FrameIsFixedCentredAndTitled) {
    MainWindow window(dialogs);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("邮迹星 - 1.0"));
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    // Only minimize and close are offered; a maximize button would contradict the fixed size
    // checked above.
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(window.pos(), QPoint((screen.width() - 405) / 2, (screen.height() - 349) / 2));
    // The window has no menu bar at all; its only menu is the history popup.
    EXPECT_EQ(window.findChildren<QMenuBar*>().size(), 0);
}

// Checks that the application font chosen by FontWarmUp is a real Chinese family rather than a
// generic name resolved per character.
TEST_F(WindowTest, ChineseTextIsDrawnInAFontThatHoldsItWithoutFallingBack) {
#ifdef _WIN32
    GTEST_SKIP() << "Qt's offscreen platform has no fonts on Windows, where the window's font is the "
                    "system's (the program picks one through fontconfig only)";
#endif
    const QFont before = QApplication::font();
    // The guard puts the original application font back even when an assertion below ends the test
    // early, so later tests see the usual font.
    const auto restore = qScopeGuard([&] { QApplication::setFont(before); });
    {
        // FontWarmUp lives only for this block: the font it installs must stay in effect after it
        // is destroyed.
        FontWarmUp fonts;
        fonts.UseChineseFont(*qApp);
    }
    const QFont font = QApplication::font();
    // Only the family may change; the point size stays that of the platform default.
    EXPECT_EQ(font.pointSizeF(), before.pointSizeF());
    ASSERT_FALSE(font.families().isEmpty());
    // A family of its own that holds the window's characters, not a generic name that each character
    // is looked up under: none is taken from another font.
    EXPECT_TRUE(
        QFontDatabase::writingSystems(font.families().front()).contains(QFontDatabase::SimplifiedChinese))
        << font.families().front().toStdString();
    QFont alone(font.families().front());
    // NoFontMerging stops Qt from borrowing glyphs from other fonts, so inFont below reports on
    // this one family alone.
    alone.setStyleStrategy(QFont::NoFontMerging);
    const QFontMetrics metrics(alone);
    // Each character that appears in the window's headings and labels must be present in that
    // family.
    for (const QChar c : QStringLiteral("快递查询历史记录请选择公司单号结果时间备注名称"))
        EXPECT_TRUE(metrics.inFont(c)) << QString(c).toStdString();
}

TEST_F(WindowTest, WindowCarriesTheProgramIconAtEachSize) {
    MainWindow window(dialogs);
    window.show();
    // Given once the window has been drawn.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.windowIcon().isNull(); }));
    const QIcon icon = window.windowIcon();
    ASSERT_FALSE(icon.isNull());
    QList<QSize> sizes = icon.availableSizes();
    // Sorting by width makes the comparison independent of the order in which the icon lists its
    // sizes.
    std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    const QList<QSize> expected = {{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}};
    EXPECT_EQ(sizes, expected);
}

// Page controls are measured from the tab control's top-left corner and the status bar's panels from
// the bar's left edge, whatever style draws the tabs and the bar.
TEST_F(WindowTest, ControlsStandWhereTheWindowDescriptionPutsThem) {
    // name is the control's object name, parent the object name its parent must have, measuredFrom
    // the widget whose top-left corner place is relative to, and text its label, title or
    // contents.
    struct Control {
        const char* name;
        const char* parent;
        const char* measuredFrom;
        QRect place;
        const char* text;
    };
    // For example the tab control 选择夹1 sits at (-3, 8) from the window's corner, and the group box
    // 分组框1 at (11, 32) from the tab control's corner, whatever lies between them.
    const std::vector<Control> controls = {
        {"选择夹1", "窗口", "窗口", {-3, 8, 403, 285}, ""},
        {"分组框1", "快递查询页", "选择夹1", {11, 32, 384, 64}, "查询参数"},
        {"透明标签1", "分组框1", "分组框1", {8, 16, 88, 16}, "请选择快递公司"},
        {"组合框1", "分组框1", "分组框1", {8, 32, 85, 22}, ""},
        {"透明标签2", "分组框1", "分组框1", {104, 16, 176, 16}, "请输入快递单号:"},
        {"快递单号", "分组框1", "分组框1", {104, 32, 216, 20}, ""},
        {"按钮1", "分组框1", "分组框1", {325, 31, 50, 22}, "查询"},
        {"分组框2", "快递查询页", "选择夹1", {11, 98, 384, 178}, "查询结果"},
        {"超级列表框1", "分组框2", "分组框2", {7, 17, 370, 156}, ""},
        {"超级列表框2", "历史记录页", "选择夹1", {11, 30, 384, 226}, ""},
        {"透明标签3", "历史记录页", "选择夹1", {11, 256, 384, 24}, "双击记录可进行查询,右击弹出菜单"},
        {"状态条1", "窗口", "窗口", {0, 310, 399, 20}, ""},
    };
    struct Panel {
        const char* name;
        int left;
        int width;
        const char* text;
    };
    // The two panels split the bar's 399 pixels: the credit panel takes 0..179 and the author
    // panel the remaining 219.
    const std::vector<Panel> panels = {
        {"状态条1面板0", 0, 180, "查询端口由爱查快递提供"},
        {"状态条1面板1", 180, 399 - 180, "BY:Kestrowe"},
    };
    // findChild searches only descendants, so the window's own name ("窗口") is matched against the
    // window first.
    const auto find = [](MainWindow& window, const char* name) -> QWidget* {
        if (window.objectName() == QString::fromUtf8(name)) return &window;
        return window.findChild<QWidget*>(QString::fromUtf8(name));
    };
    // mapTo adds up the offsets of every widget between w and from, which is why a page control
    // can be measured from the tab control even though it sits inside the page stack.
    const auto checkPlaces = [&](MainWindow& window) {
        for (const Control& c : controls) {
            SCOPED_TRACE(c.name);
            QWidget* w = find(window, c.name);
            QWidget* from = find(window, c.measuredFrom);
            ASSERT_NE(w, nullptr);
            ASSERT_NE(from, nullptr);
            ASSERT_NE(w->parentWidget(), nullptr);
            EXPECT_EQ(w->parentWidget()->objectName(), QString::fromUtf8(c.parent));
            // The place combines the mapped origin with the widget's own size, so position and
            // size are checked together.
            EXPECT_EQ(QRect(w->mapTo(from, QPoint(0, 0)), w->size()), c.place);
            QString text;
            // Only labels, group boxes, buttons and line edits yield text; any other widget gives
            // an empty string, matching the "" entries above.
            if (auto* label = qobject_cast<QLabel*>(w)) text = label->text();
            if (auto* box = qobject_cast<QGroupBox*>(w)) text = box->title();
            if (auto* button = qobject_cast<QPushButton*>(w)) text = button->text();
            if (auto* edit = qobject_cast<QLineEdit*>(w)) text = edit->text();
            EXPECT_EQ(text, QString::fromUtf8(c.text));
        }
        for (const Panel& p : panels) {
            SCOPED_TRACE(p.name);
            auto* panel = window.findChild<QLabel*>(QString::fromUtf8(p.name));
            ASSERT_NE(panel, nullptr);
            // Panels must be children of the status bar itself so their x is measured from its
            // left edge.
            ASSERT_EQ(panel->parentWidget(), window.statusBar);
            EXPECT_TRUE(panel->isVisibleTo(window.statusBar));
            EXPECT_EQ(panel->x(), p.left);
            EXPECT_EQ(panel->width(), p.width);
            EXPECT_GE(panel->y(), 0);
            // bottom() is y + height − 1, so this keeps the whole panel inside the bar's height.
            EXPECT_LE(panel->geometry().bottom(), window.statusBar->height() - 1);
            EXPECT_EQ(panel->text(), QString::fromUtf8(p.text));
        }
    };
    {
        // The styles differ in where the page area starts below the tabs.
        const QString appStyle = QApplication::style()->name();
        // Recreating the style from its name on exit leaves the application with the same style as
        // before this block.
        const auto restoreStyle =
            qScopeGuard([&] { QApplication::setStyle(QStyleFactory::create(appStyle)); });
        const auto useStyle = [](const char* name) {
            QStyle* style = QStyleFactory::create(QString::fromLatin1(name));
            // A null style means the name is not available in this Qt build, and measuring under
            // it would be meaningless.
            ASSERT_NE(style, nullptr) << name;
            QApplication::setStyle(style);
        };
        // Each style is measured both as the starting style and as the one switched to, so both
        // orders are covered.
        for (const auto& [style, laterStyle] :
             {std::pair{"Fusion", "Windows"}, std::pair{"Windows", "Fusion"}}) {
            SCOPED_TRACE(style);
            useStyle(style);
            // The window is built after the style is set so its first layout already uses that
            // style.
            MainWindow window(dialogs);
            window.show();
            {
                SCOPED_TRACE("page 0 shown");
                checkPlaces(window);
            }
            window.tabs->setCurrentIndex(1);
            // Switching pages posts layout requests; flushing them makes the history page's
            // geometry final before measuring.
            QCoreApplication::sendPostedEvents();
            {
                SCOPED_TRACE("page 1 shown");
                // The history list must actually be visible once its page is current, not merely
                // laid out.
                EXPECT_TRUE(window.historyPage->historyList->isVisible());
                checkPlaces(window);
            }
            // A new style lays the tab control out anew, with its page area elsewhere.
            useStyle(laterStyle);
            // Restyling posts layout events too; without flushing them the old style's page area
            // would still be measured.
            QCoreApplication::sendPostedEvents();
            {
                SCOPED_TRACE(std::string("restyled as ") + laterStyle);
                checkPlaces(window);
            }
        }
    }

    // A fresh window without Start: the tab control and selector are in their constructed state.
    MainWindow window(dialogs);
    EXPECT_EQ(window.tabs->count(), 2);
    EXPECT_EQ(window.tabs->tabText(0), QStringLiteral("快递查询"));
    EXPECT_EQ(window.tabs->tabText(1), QStringLiteral("历史记录"));
    EXPECT_EQ(window.tabs->currentIndex(), 0);
    EXPECT_FALSE(window.queryPage->companySelector->isEditable());
    // The selector starts empty; only Start fills it with companies.
    EXPECT_EQ(window.queryPage->companySelector->count(), 0);
    // Its entries stand one pixel taller than those of a combo otherwise the same.
    QComboBox plain;
    // Giving the plain combo the same style leaves the item delegate as the only difference
    // between the two.
    plain.setStyle(window.queryPage->companySelector->style());
    for (QComboBox* box : {window.queryPage->companySelector, &plain})
        box->addItem(QStringLiteral("EMS快递"));
    QStyleOptionViewItem option;
    // The option is taken from the selector's popup view, and the same option is used for both
    // combos so their heights compare directly.
    option.initFrom(window.queryPage->companySelector->view());
    const auto height = [&](QComboBox* box) {
        return box->itemDelegate()->sizeHint(option, box->model()->index(0, 0)).height();
    };
    EXPECT_EQ(height(window.queryPage->companySelector), height(&plain) + 1);
}

TEST_F(WindowTest, ListsHaveTheirColumnsAndTheStatusBarItsPanels) {
    MainWindow window(dialogs);
    struct Column {
        ReportList* list;
        int column;
        const char* heading;
        int width;
    };
    // Each entry names a list, a column, its expected heading and its header section width in
    // pixels.
    for (const Column& c : {Column{window.queryPage->resultList, 0, "时间", 120},
                            Column{window.queryPage->resultList, 1, "结果", 300},
                            Column{window.historyPage->historyList, 0, "id", 50},
                            Column{window.historyPage->historyList, 1, "备注名称", 100},
                            Column{window.historyPage->historyList, 2, "快递单号", 120},
                            Column{window.historyPage->historyList, 3, "快递公司", 100},
                            Column{window.historyPage->historyList, 4, "查询时间", 120},
                            Column{window.historyPage->historyList, 5, "状态", 60}}) {
        SCOPED_TRACE(c.heading);
        EXPECT_EQ(c.list->model()->headerData(c.column, Qt::Horizontal).toString(),
                  QString::fromUtf8(c.heading));
        EXPECT_EQ(c.list->horizontalHeader()->sectionSize(c.column), c.width);
    }
    EXPECT_EQ(window.queryPage->resultList->model()->columnCount(), 2);
    EXPECT_EQ(window.historyPage->historyList->model()->columnCount(), 6);
    EXPECT_EQ(window.historyPage->historyList->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(window.historyPage->historyList->selectionBehavior(), QAbstractItemView::SelectRows);
    // History rows are selected whole, one at a time, and never edited in place.
    EXPECT_EQ(window.historyPage->historyList->editTriggers(), QAbstractItemView::NoEditTriggers);

    EXPECT_EQ(window.creditPanel->text(), QStringLiteral("查询端口由爱查快递提供"));
    // Only the credit panel has a fixed width here; the author panel's width depends on the bar it
    // is laid out in.
    EXPECT_EQ(window.creditPanel->width(), 180);
    EXPECT_EQ(window.authorPanel->text(), QStringLiteral("BY:Kestrowe"));

    EXPECT_EQ(window.historyPage->historyMenu->title(), QStringLiteral("菜单"));
    // The count is asserted first so the three indexed reads below cannot go past the list.
    ASSERT_EQ(window.historyPage->historyMenu->actions().size(), 3);
    EXPECT_EQ(window.historyPage->historyMenu->actions()[0]->text(), QStringLiteral("删除该记录"));
    EXPECT_EQ(window.historyPage->historyMenu->actions()[1]->text(), QStringLiteral("全部删除"));
    EXPECT_EQ(window.historyPage->historyMenu->actions()[2]->text(), QStringLiteral("全部刷新"));
    // Only the refresh has a key: F5, as in every program that refreshes a list.
    for (QAction* item : window.historyPage->historyMenu->actions()) {
        EXPECT_TRUE(item->isEnabled());
        EXPECT_FALSE(item->isChecked());
        // refreshAction must be one of the menu's three actions for exactly one of them to get F5.
        EXPECT_EQ(item->shortcut(),
                  item == window.historyPage->refreshAction ? QKeySequence(Qt::Key_F5) : QKeySequence());
    }
}

TEST_F(WindowTest, TabVisitsOnlyTheFiveInputControlsAndEnterStartsNothing) {
    // A valid but empty history file, so Start reports nothing.
    test::MakeHistoryFile("History.dat");
    auto window = Start();
    // A list with rows must still let Tab go on.
    service.SetDefault(test::FakeReply::Body("t1  d1\r\nt2  d2"));
    // The question that follows a successful query is answered No, so nothing is written to the
    // history.
    dialogs.answers = {Answer::No};
    SelectCompany(*window, "EMS快递");
    window->queryPage->numberEdit->setText(QStringLiteral("EA123456789CN"));
    ASSERT_TRUE(PressQuery(*window));
    ASSERT_EQ(window->queryPage->resultList->RowCount(), 2);
    // Cleared so the Enter check at the end sees only dialogs raised after this point.
    dialogs.shown.clear();
    window->activateWindow();
    // Key clicks reach the focus widget only once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // The focus widget is recorded before each press, so five presses list the starting control
    // and the four reached after it.
    const auto tabThrough = [](QWidget* first, int presses) {
        first->setFocus();
        std::vector<QWidget*> visited;
        for (int i = 0; i < presses; ++i) {
            visited.push_back(QApplication::focusWidget());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        return visited;
    };
    // Only the shown page's controls are reachable.
    EXPECT_EQ(tabThrough(window->queryPage->companySelector, 5),
              (std::vector<QWidget*>{window->queryPage->companySelector, window->queryPage->numberEdit,
                                     window->queryPage->queryButton, window->queryPage->resultList,
                                     window->queryPage->companySelector}));
    // On the history page the list is the only reachable control, so Tab keeps returning to it.
    window->tabs->setCurrentIndex(1);
    EXPECT_EQ(tabThrough(window->historyPage->historyList, 2),
              (std::vector<QWidget*>{window->historyPage->historyList, window->historyPage->historyList}));
    window->tabs->setCurrentIndex(0);

    QSignalSpy clicks(window->queryPage->queryButton, &QPushButton::clicked);
    // A plausible number is entered so a query could start if Enter triggered one.
    window->queryPage->numberEdit->setText(QStringLiteral("1234567"));
    QTest::keyClick(window->queryPage->numberEdit, Qt::Key_Return);
    QTest::keyClick(window->queryPage->numberEdit, Qt::Key_Enter);
    // Neither Return nor Enter clicks the query button, and no message appears.
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(WindowTest, StartFillsTheSelectorInReverseTableOrderWithEachCouriersCode) {
    test::MakeHistoryFile("History.dat");
    auto window = Start();
    EXPECT_TRUE(dialogs.shown.empty());
    QComboBox* selector = window->queryPage->companySelector;
    const auto table = CourierTable();
    // 62 couriers, none preselected.
    ASSERT_EQ(selector->count(), 62);
    EXPECT_EQ(selector->currentIndex(), -1);
    EXPECT_EQ(selector->itemText(0), QStringLiteral("中邮物流"));
    EXPECT_EQ(selector->itemText(61), QStringLiteral("EMS快递"));
    EXPECT_EQ(selector->itemData(61).toString(), QStringLiteral("ems"));
    for (int i = 0; i < selector->count(); ++i) {
        // Index i maps to table entry size − 1 − i, so item 0 is the table's last courier and item
        // 61 (EMS快递, code "ems") its first.
        const Courier& courier = table[table.size() - 1 - static_cast<std::size_t>(i)];
        EXPECT_EQ(selector->itemText(i), courier.name.toString());
        EXPECT_EQ(selector->itemData(i).toString(), courier.code.toString());
    }
    // Start leaves focus in the number box, ready for typing.
    EXPECT_EQ(window->focusWidget(), window->queryPage->numberEdit);
    EXPECT_EQ(window->historyPage->historyList->RowCount(), 0);
    EXPECT_EQ(window->queryPage->resultList->RowCount(), 0);
}

TEST_F(WindowTest, StartRenumbersIdsAndListsEveryRecord) {
    test::MakeHistoryFile("History.dat");
    // Records are added with ids 7, 3 and 9, out of order, to show that Start renumbers them by
    // row order rather than by id.
    AddRecord(7, "妈妈的包裹", "EMS快递", "ems", "EA123456789CN", "2013年6月9日6时9分37秒");
    AddRecord(3, "", "顺丰快递", "shunfeng", "102345678901", "2013年6月9日14时30分");
    AddRecord(9, "书", "UPS", "ups", "1Z999AA10123456784", "2013年6月9日");
    auto window = Start();
    EXPECT_TRUE(dialogs.shown.empty());
    const std::string file = cwd.Path("History.dat");
    // The ids, read in rowid order, become 1, 2, 3 in the file itself, not only in the list.
    EXPECT_EQ(QuerySql(file, "SELECT group_concat(id, ',') FROM (SELECT id FROM records ORDER BY rowid)"),
              "1,2,3");
    // The new ids are stored as integers, not as text.
    EXPECT_EQ(QuerySql(file, "SELECT typeof(id) FROM records LIMIT 1"), "integer");

    ReportList* list = window->historyPage->historyList;
    ASSERT_EQ(list->RowCount(), 3);
    // The list shows id, remark, number, company and time, so the number comes before the company
    // although AddRecord takes them the other way round; the status column is not checked.
    const char* expected[3][5] = {
        {"1", "妈妈的包裹", "EA123456789CN", "EMS快递", "2013年6月9日6时9分37秒"},
        {"2", "", "102345678901", "顺丰快递", "2013年6月9日14时30分"},
        {"3", "书", "1Z999AA10123456784", "UPS", "2013年6月9日"},
    };
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 5; ++column) {
            EXPECT_EQ((list->model()->index(row, column).data().toString()).toStdString(),
                      expected[row][column])
                << row << "," << column;
        }
    }
    // Nothing is selected after loading.
    EXPECT_EQ(list->SelectedRow(), -1);
}

// No history file is created here, so opening it fails.
TEST_F(WindowTest, AMissingHistoryFileIsReportedOnceBeforeTheWindowShows) {
    std::vector<bool> windowVisible;
    // Called while each dialog is up, recording whether any MainWindow is visible at that moment.
    dialogs.whileShown = [&](const test::ShownDialog&) {
        bool visible = false;
        for (QWidget* w : QApplication::topLevelWidgets())
            visible |= dynamic_cast<MainWindow*>(w) && w->isVisible();
        windowVisible.push_back(visible);
    };
    MainWindow* shownWindow = nullptr;
    int companies = 0;
    bool focusInNumberBox = false;
    // RunProgram runs the whole startup and hands the shown window to the callback; its return
    // value is the program's exit code.
    const int rc = RunProgram(*qApp, dialogs, [&](MainWindow& w) {
        shownWindow = &w;
        companies = w.queryPage->companySelector->count();
        focusInNumberBox = w.focusWidget() == w.queryPage->numberEdit;
        QTimer::singleShot(0, &w, &QWidget::close);  // closing the one window ends the program
    });
    EXPECT_EQ(rc, 0);
    ASSERT_NE(shownWindow, nullptr);
    EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{"打开数据库失败,将不能使用历史记录"});
    EXPECT_EQ(dialogs.shown.at(0).kind, MessageKind::Error);
    // Exactly one dialog appeared, and the window was still hidden when it did.
    EXPECT_EQ(windowVisible, std::vector<bool>{false});
    EXPECT_EQ(companies, 62);
    // The failed open does not change what Start does otherwise: the selector is full and focus is
    // in the number box.
    EXPECT_TRUE(focusInNumberBox);
}

TEST_F(WindowTest, FilesThatAreNotAHistoryAreReportedAsAFailedOpen) {
    struct Case {
        const char* name;
        // make writes a file at the given path that is not an acceptable history.
        std::function<void(const std::string&)> make;
    };
    const std::vector<Case> cases = {
        {"not a database",
         [](const std::string& p) { std::ofstream(p) << "this is not a database file, just some text\n"; }},
        {"no records table", [](const std::string& p) { RunSql(p, "CREATE TABLE other(x)"); }},
        {"a field missing, records in it",
         [](const std::string& p) {
             RunSql(p,
                    "CREATE TABLE records(id NUMERIC, 备注名称 TEXT, 公司名称 TEXT, 公司代码 TEXT, 快递单号 "
                    "TEXT);"
                    "INSERT INTO records VALUES(1, 'r', 'EMS快递', 'ems', '123456')");
         }},
        {"a field missing, no records",
         [](const std::string& p) {
             RunSql(p,
                    "CREATE TABLE records(id NUMERIC, 备注名称 TEXT, 公司名称 TEXT, 公司代码 TEXT, 快递单号 "
                    "TEXT)");
         }},
        {"remark declared numeric",
         [](const std::string& p) {
             RunSql(p,
                    "CREATE TABLE records(id NUMERIC, 备注名称 INTEGER, 公司名称 TEXT, 公司代码 TEXT, "
                    "快递单号 TEXT, 查询时间 TEXT)");
         }},
        {"id declared as text",
         [](const std::string& p) {
             RunSql(
                 p,
                 "CREATE TABLE records(id TEXT, 备注名称 TEXT, 公司名称 TEXT, 公司代码 TEXT, 快递单号 TEXT, "
                 "查询时间 TEXT)");
         }},
        // Numbering would move such records: the id is the file's own row key.
        {"id as the row key",
         [](const std::string& p) {
             // An INTEGER PRIMARY KEY column is the rowid itself, so renumbering ids would move
             // these records.
             RunSql(
                 p,
                 "CREATE TABLE records(id INTEGER PRIMARY KEY, 备注名称 TEXT, 公司名称 TEXT, 公司代码 TEXT, "
                 "快递单号 TEXT, 查询时间 TEXT);"
                 "INSERT INTO records VALUES(7, 'r', 'EMS快递', 'ems', '123456', 't')");
         }},
        {"without row keys",
         [](const std::string& p) {
             // A WITHOUT ROWID table has no rowid to number records by.
             RunSql(
                 p,
                 "CREATE TABLE records(id NUMERIC PRIMARY KEY, 备注名称 TEXT, 公司名称 TEXT, 公司代码 TEXT, "
                 "快递单号 TEXT, 查询时间 TEXT) WITHOUT ROWID");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, so one case's file cannot affect the next.
        test::TempCwd here;
        c.make(here.Path("History.dat"));
        dialogs.shown.clear();
        // The file's bytes are taken before Start so any write to it, however small, shows up
        // below.
        const std::string before = FileBytes(here.Path("History.dat"));
        auto window = Start();
        EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{"打开数据库失败,将不能使用历史记录"});
        EXPECT_EQ(window->queryPage->companySelector->count(), 62);
        EXPECT_EQ(window->historyPage->historyList->RowCount(), 0);
        // A save is then reported as failed, and the file stays exactly as it was.
        dialogs.answers = {Answer::Yes};
        dialogs.inputs = {QStringLiteral("备注")};
        SelectCompany(*window, "EMS快递");
        window->queryPage->numberEdit->setText(QStringLiteral("EA123456789CN"));
        service.SetDefault(test::FakeReply::Body("t  d"));
        ASSERT_TRUE(PressQuery(*window));
        // The failure message names the company and the number that could not be saved.
        EXPECT_EQ(dialogs.Messages().back(), "保存EMS快递EA123456789CN失败!");
        // Destroying the window closes whatever it holds on the file before the bytes are
        // compared.
        window.reset();
        EXPECT_EQ(FileBytes(here.Path("History.dat")), before);
    }
}

// The program cannot go on with a record it cannot read: it says which field is damaged and ends,
// having sent nothing.
TEST_F(WindowTest, AHistoryFieldOfTheWrongTypeIsFatalWhenItsRowIsUsed) {
    struct Case {
        const char* name;
        const char* schema;
        const char* row;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"remark holding a blob",
         "CREATE TABLE records(id NUMERIC, 备注名称 TEXT, 公司名称 TEXT, 公司代码 TEXT, 快递单号 TEXT, "
         "查询时间 TEXT)",
         "INSERT INTO records VALUES(1, x'00ff', 'EMS快递', 'ems', '123456', 't')",
         "历史记录文件已损坏：字段“备注名称”应为文本，程序无法继续运行。"},
        {"number holding a blob",
         "CREATE TABLE records(id NUMERIC, 备注名称 TEXT, 公司名称 TEXT, 公司代码 TEXT, 快递单号 TEXT, "
         "查询时间 TEXT)",
         "INSERT INTO records VALUES(1, 'r', 'EMS快递', 'ems', x'00ff', 't')",
         "历史记录文件已损坏：字段“快递单号”应为文本，程序无法继续运行。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempCwd here;
        // Schema and row are run as one script joined by ';'.
        RunSql(here.Path("History.dat"), std::string(c.schema) + ";" + c.row);
        dialogs.shown.clear();
        auto window = Start();
        // The damaged row is still listed; the wrong type is noticed only when the row's fields
        // are used.
        ASSERT_EQ(window->historyPage->historyList->RowCount(), 1);
        window->tabs->setCurrentIndex(1);
        window->historyPage->historyList->selectRow(0);
        // Re-querying the selected row reads its fields, which is where the blob is found.
        window->historyPage->RequeryFromHistory();
        // Two messages in order: the damaged field by name, then the failed query.
        EXPECT_EQ(dialogs.Messages(), (std::vector<std::string>{c.message, "查询记录失败!"}));
        // The fake service received no request, so nothing was sent.
        EXPECT_TRUE(service.Requests().empty());
    }
}

TEST_F(WindowTest, QtsOwnTextsAreChinese) {
    MainWindow window(dialogs);
    // The caller owns the menu createStandardContextMenu returns, so unique_ptr deletes it.
    std::unique_ptr<QMenu> menu(window.queryPage->numberEdit->createStandardContextMenu());
    QStringList texts;
    for (QAction* a : menu->actions()) texts << a->text();
    // The standard edit menu's texts come out in Chinese, with 粘贴 in place of Paste.
    EXPECT_TRUE(texts.join('|').contains(QStringLiteral("粘贴"))) << texts.join('|').toStdString();
    EXPECT_FALSE(texts.join('|').contains(QStringLiteral("Paste")));
}

TEST_F(WindowTest, ColumnHeadingClicksSortNothing) {
    test::MakeHistoryFile("History.dat");
    // Remarks "b" then "a": sorting by that column would swap them.
    AddRecord(1, "b", "EMS快递", "ems", "222222", "t");
    AddRecord(2, "a", "EMS快递", "ems", "111111", "t");
    auto window = Start();
    QHeaderView* header = window->historyPage->historyList->horizontalHeader();
    // The click lands 5 pixels inside the remark column's heading.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionPosition(1) + 5, 5));
    EXPECT_EQ(window->historyPage->historyList->model()->index(0, 1).data().toString(), QStringLiteral("b"));
    EXPECT_EQ(window->historyPage->historyList->model()->index(1, 1).data().toString(), QStringLiteral("a"));
}

}  // namespace
}  // namespace yjx

namespace yjx {
namespace {

// What a screen reader hears, through Qt's accessibility interfaces.
TEST_F(WindowTest, ScreenReadersHearTheWindowAndEachControlByItsLabel) {
    test::MakeHistoryFile("History.dat");
    auto window = Start();
    // Returns the role and name a screen reader gets, or NoRole with an empty name when no
    // interface exists.
    const auto heard = [](QObject* object) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(object);
        return a ? std::make_pair(a->role(), a->text(QAccessible::Name).toStdString())
                 : std::make_pair(QAccessible::NoRole, std::string());
    };
    struct Case {
        const char* what;
        QObject* object;
        QAccessible::Role role;
        const char* name;
    };
    // The selector and number box are named by the label text above them, and each list by its
    // tab's title.
    const std::vector<Case> cases = {
        {"the window", window.get(), QAccessible::Window, "邮迹星 - 1.0"},
        {"the company selector", window->queryPage->companySelector, QAccessible::ComboBox, "请选择快递公司"},
        {"the number box", window->queryPage->numberEdit, QAccessible::EditableText, "请输入快递单号:"},
        {"the results list", window->queryPage->resultList, QAccessible::Table, "快递查询"},
        {"the history list", window->historyPage->historyList, QAccessible::Table, "历史记录"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(heard(c.object), std::make_pair(c.role, std::string(c.name)));
    }
    // The popup menu's three items are there to be reached.
    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(window->historyPage->historyMenu);
    ASSERT_NE(menu, nullptr);
    // Exactly three children, so the three indexed reads below stay in range.
    ASSERT_EQ(menu->childCount(), 3);
    EXPECT_EQ(menu->child(0)->text(QAccessible::Name), QStringLiteral("删除该记录"));
    EXPECT_EQ(menu->child(1)->text(QAccessible::Name), QStringLiteral("全部删除"));
    EXPECT_EQ(menu->child(2)->text(QAccessible::Name), QStringLiteral("全部刷新"));
}

}  // namespace
}  // namespace yjx
