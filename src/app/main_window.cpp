#include "app/main_window.h"

#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QScreen>
#include <QTabBar>
#include <QTimer>

#include "app/program_icon.h"
#include "platform/text/codec.h"
#include "platform/ui/widget_setup.h"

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
    : QWidget(nullptr), dialogs_(dialogs), tracking_(std::move(tracking)), history_(dialogs) {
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

    选择夹1 = Named(new TabControl(this), "选择夹1", QRect(-3, 8, 403, 285));
    选择夹1->setFocusPolicy(Qt::NoFocus);
    选择夹1->tabBar()->setFocusPolicy(Qt::NoFocus);
    选择夹1->setTabPosition(QTabWidget::North);
    选择夹1->setUsesScrollButtons(false);
    快递查询页 = new QueryPage(*选择夹1, dialogs_, tracking_, couriers_);
    历史记录页 = new HistoryPage(*选择夹1, dialogs_, history_, *快递查询页);
    快递查询页->SetOnFound([this](const QueriedParcel& parcel) { history_.OfferToSaveQuery(parcel); });

    状态条1 = Named(new StatusBar(this), "状态条1", QRect(0, 310, 399, 20));
    状态条1->setFocusPolicy(Qt::NoFocus);
    状态栏面板0 = 状态条1->AddPanel("状态条1面板0", ToQString(tracking_.Credit()), 0);
    状态栏面板1 = 状态条1->AddPanel("状态条1面板1", QStringLiteral("BY:Kestrowe"), 180);

    setTabOrder(快递查询页->组合框1, 快递查询页->快递单号);
    setTabOrder(快递查询页->快递单号, 快递查询页->按钮1);
    setTabOrder(快递查询页->按钮1, 快递查询页->超级列表框1);
    setTabOrder(快递查询页->超级列表框1, 历史记录页->超级列表框2);
    选择夹1->setCurrentIndex(0);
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
    // Closing asks nothing; a query still waiting gives up, and its handler shows nothing more.
    tracking_.CancelAll();
    QWidget::closeEvent(event);
}

void MainWindow::OnCreated() {
    if (!BuildCourierTable(couriers_.names, couriers_.codes)) {
        dialogs_.MessageBox(Gbk("获取快递公司列表失败!"), MessageKind::Error);
        return;
    }
    快递查询页->FillCompanies();
    快递查询页->快递单号->setFocus();
    history_.OpenHistoryStore();
}

}  // namespace yjx
