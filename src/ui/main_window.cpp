#include "ui/main_window.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTabBar>
#include <QTimer>

#include "platform/widgets/widget_setup.h"
#include "ui/program_icon.h"

namespace yjx {
namespace {

// The window's client area; the frame around it is the window system's own.
constexpr int kClientWidth = 399;
constexpr int kClientHeight = 330;
// The outer size the window is centred by.
constexpr int kOuterWidth = 405;
constexpr int kOuterHeight = 349;

// Screen readers meet the main window as a window named by its title; a plain top-level widget would
// be announced as a bare panel.
QAccessibleInterface* MainWindowAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("QWidget") && object && object->isWidgetType() &&
        object->objectName() == QStringLiteral("窗口") && static_cast<QWidget*>(object)->isWindow())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

}  // namespace

MainWindow::MainWindow(Dialogs& dialogs, TrackingSettings tracking)
    : QWidget(nullptr), dialogs_(dialogs), tracking_(std::move(tracking)) {
    static const bool accessibleInstalled = (QAccessible::installFactory(&MainWindowAccessible), true);
    (void)accessibleInstalled;
    setObjectName(QStringLiteral("窗口"));
    setWindowTitle(QStringLiteral("邮迹星 - 1.0"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(kClientWidth, kClientHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - kOuterWidth) / 2, area.y() + (area.height() - kOuterHeight) / 2);
    }

    tabs = Named(new TabControl(this), "选择夹1", QRect(-3, 8, 403, 285));
    tabs->setFocusPolicy(Qt::NoFocus);
    tabs->tabBar()->setFocusPolicy(Qt::NoFocus);
    tabs->setTabPosition(QTabWidget::North);
    tabs->setUsesScrollButtons(false);
    queryPage = new QueryPage(*tabs, dialogs_, tracking_);
    historyPage = new HistoryPage(*tabs, dialogs_, tracking_);
    connect(queryPage, &QueryPage::parcelFound, historyPage, &HistoryPage::OfferToSave);
    connect(queryPage, &QueryPage::parcelChecked, historyPage, &HistoryPage::KeepState);
    connect(historyPage, &HistoryPage::requeryRequested, queryPage, &QueryPage::Requery);
    connect(queryPage, &QueryPage::requeryShown, tabs, [this] { tabs->setCurrentWidget(queryPage); });
    connect(historyPage, &HistoryPage::historyDamaged, this, [this](const QString& message) {
        // Every change reached the file when it was made: nothing is lost by ending here. The end is
        // asked for from the event loop: at start-up the main loop has not begun, and an exit asked
        // for before it begins would be forgotten.
        dialogs_.MessageBox(message, MessageKind::Error);
        QTimer::singleShot(0, this, [] { QCoreApplication::exit(EXIT_FAILURE); });
    });

    statusBar = Named(new StatusBar(this), "状态条1", QRect(0, 310, 399, 20));
    statusBar->setFocusPolicy(Qt::NoFocus);
    creditPanel = statusBar->AddPanel("状态条1面板0", tracking_.Credit(), 0);
    authorPanel = statusBar->AddPanel("状态条1面板1", QStringLiteral("BY:Kestrowe"), 180);

    setTabOrder(queryPage->companySelector, queryPage->numberEdit);
    setTabOrder(queryPage->numberEdit, queryPage->queryButton);
    setTabOrder(queryPage->queryButton, queryPage->resultList);
    setTabOrder(queryPage->resultList, historyPage->historyList);
    tabs->setCurrentIndex(0);
}

MainWindow::~MainWindow() = default;

bool MainWindow::event(QEvent* event) {
    // Once the window has been drawn: nothing the user sees first waits for these.
    if (event->type() == QEvent::Paint && !drawn_) {
        drawn_ = true;
        QTimer::singleShot(0, this, [this] {
            SetProgramIcon();
            httpWarmUp_.Start();
        });
    }
    return QWidget::event(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Closing asks nothing; a query still waiting stops, and its answer is never shown. A refresh
    // stops as well: every state that came is in the file already.
    historyPage->StopRefresh();
    tracking_.CancelAll();
    QWidget::closeEvent(event);
}

void MainWindow::OnCreated() {
    queryPage->FillCompanies();
    queryPage->numberEdit->setFocus();
    historyPage->OpenHistory();
}

}  // namespace yjx
