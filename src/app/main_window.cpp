#include "app/main_window.h"

#include <QAbstractItemDelegate>
#include <QGuiApplication>
#include <QLayout>
#include <QProxyStyle>
#include <QScreen>
#include <QTabBar>

#include "platform/codec.h"
#include "platform/controls.h"

namespace yjx {
namespace {

// The window's client area; the frame around it is the window system's own.
constexpr int kClientWidth = 399;
constexpr int kClientHeight = 330;
// The outer size the window is centred by.
constexpr int kOuterWidth = 405;
constexpr int kOuterHeight = 349;

QLabel* MakeLabel(const char* name, const char* text, QWidget* parent, QRect place) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QString::fromUtf8(name));
    label->setGeometry(place);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setAttribute(Qt::WA_TranslucentBackground);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(p);
    return label;
}

template <typename W>
W* Named(W* widget, const char* name, QRect place) {
    widget->setObjectName(QString::fromUtf8(name));
    widget->setGeometry(place);
    return widget;
}

void BlackOnWhite(QWidget* widget) {
    QPalette p = widget->palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    widget->setPalette(p);
}

// Drop-down lists that open as lists, below their field, showing as many entries as they are told.
class ListPopupStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == QStyle::SH_ComboBox_Popup) return 0;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

// The combo's own entries, drawn as the style draws them, one pixel taller.
class TallerEntries final : public QAbstractItemDelegate {
public:
    TallerEntries(QAbstractItemDelegate* entries, QObject* parent)
        : QAbstractItemDelegate(parent), entries_(entries) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        entries_->paint(painter, option, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return entries_->sizeHint(option, index) + QSize(0, 1);
    }

private:
    QAbstractItemDelegate* entries_;
};

// A selection drawn in the colours of plain text while the control lacks the focus.
void HideSelectionWithoutFocus(QWidget* widget) {
    QPalette p = widget->palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Base));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::Text));
    widget->setPalette(p);
}

}  // namespace

MainWindow::MainWindow(Dialogs& dialogs, TrackingSettings tracking)
    : QWidget(nullptr), dialogs_(dialogs), tracking_(std::move(tracking)) {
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
    BuildControls();
    BindEvents();
}

MainWindow::~MainWindow() = default;

void MainWindow::closeEvent(QCloseEvent* event) {
    // Closing asks nothing; a query still waiting gives up, and its handler shows nothing more.
    closed_ = true;
    tracking_.CancelAll();
    QWidget::closeEvent(event);
}

Text MainWindow::CourierCode(int itemValue) const {
    if (itemValue < 1 || itemValue > static_cast<int>(couriers_.codes.size())) return {};
    return couriers_.codes[static_cast<std::size_t>(itemValue - 1)];
}

void MainWindow::BuildControls() {
    选择夹1 = Named(new QTabWidget(this), "选择夹1", QRect(-3, 8, 403, 285));
    选择夹1->setFocusPolicy(Qt::NoFocus);
    选择夹1->tabBar()->setFocusPolicy(Qt::NoFocus);
    选择夹1->setTabPosition(QTabWidget::North);
    选择夹1->setUsesScrollButtons(false);
    快递查询页 = new QWidget;
    快递查询页->setObjectName(QStringLiteral("快递查询页"));
    历史记录页 = new QWidget;
    历史记录页->setObjectName(QStringLiteral("历史记录页"));
    选择夹1->addTab(快递查询页, QStringLiteral("快递查询"));
    选择夹1->addTab(历史记录页, QStringLiteral("历史记录"));

    // Page controls are placed in the tab control's coordinates; a page starts below the tabs.
    const QPoint page(2, 选择夹1->tabBar()->sizeHint().height() + 2);
    const auto onPage = [&](int x, int y, int w, int h) { return QRect(QPoint(x, y) - page, QSize(w, h)); };

    分组框1 =
        Named(new QGroupBox(QStringLiteral("查询参数"), 快递查询页), "分组框1", onPage(11, 32, 384, 64));
    分组框1->setAlignment(Qt::AlignLeft);
    透明标签1 = MakeLabel("透明标签1", "请选择快递公司", 分组框1, QRect(8, 16, 88, 16));
    组合框1 = Named(new QComboBox(分组框1), "组合框1", QRect(8, 32, 85, 22));
    组合框1->setEditable(false);
    组合框1->setInsertPolicy(QComboBox::NoInsert);
    // A drop-down list of its own height rather than a menu over the whole screen: field and opened
    // list together about 160 pixels. The style outlives the window's controls as a later child.
    auto* listPopup = new ListPopupStyle;
    listPopup->setParent(this);
    组合框1->setStyle(listPopup);
    组合框1->setMaxVisibleItems(8);
    组合框1->setItemDelegate(new TallerEntries(组合框1->itemDelegate(), 组合框1));
    BlackOnWhite(组合框1);
    透明标签2 = MakeLabel("透明标签2", "请输入快递单号:", 分组框1, QRect(104, 16, 176, 16));
    快递单号 = Named(new QLineEdit(分组框1), "快递单号", QRect(104, 32, 216, 20));
    快递单号->setMaxLength(32767);
    快递单号->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    BlackOnWhite(快递单号);
    HideSelectionWithoutFocus(快递单号);
    按钮1 = Named(new QPushButton(QStringLiteral("查询"), 分组框1), "按钮1", QRect(325, 31, 50, 22));
    按钮1->setAutoDefault(false);  // Enter in the edit box must not start a query
    按钮1->setDefault(false);

    分组框2 =
        Named(new QGroupBox(QStringLiteral("查询结果"), 快递查询页), "分组框2", onPage(11, 98, 384, 178));
    分组框2->setAlignment(Qt::AlignLeft);
    超级列表框1 =
        Named(new ReportList({{"时间", 120}, {"结果", 300}}, 分组框2), "超级列表框1", QRect(7, 17, 370, 156));

    超级列表框2 =
        Named(new ReportList(
                  {{"id", 50}, {"备注名称", 100}, {"快递单号", 120}, {"快递公司", 100}, {"查询时间", 120}},
                  历史记录页),
              "超级列表框2", onPage(11, 30, 384, 226));
    透明标签3 =
        MakeLabel("透明标签3", "双击记录可进行查询,右击弹出菜单", 历史记录页, onPage(11, 256, 384, 24));
    for (ReportList* list : {超级列表框1, 超级列表框2}) {
        BlackOnWhite(list);
        HideSelectionWithoutFocus(list);
    }

    状态条1 = Named(new QStatusBar(this), "状态条1", QRect(0, 310, 399, 20));
    状态条1->setSizeGripEnabled(false);
    状态栏面板0 = new QLabel(QStringLiteral("查询端口由爱查快递提供"));
    状态栏面板0->setObjectName(QStringLiteral("状态条1面板0"));
    状态栏面板0->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    状态栏面板0->setFixedWidth(180);
    状态栏面板1 = new QLabel(QStringLiteral("BY:Kestrowe"));
    状态栏面板1->setObjectName(QStringLiteral("状态条1面板1"));
    状态栏面板1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    状态条1->addWidget(状态栏面板0, 0);
    状态条1->addWidget(状态栏面板1, 1);
    状态条1->layout()->setContentsMargins(0, 0, 0, 0);
    状态条1->layout()->setSpacing(0);

    // Only ever popped up over the history list, so no menu bar shows it.
    菜单 = new QMenu(QStringLiteral("菜单"), this);
    菜单->setObjectName(QStringLiteral("菜单"));
    删除该记录 = 菜单->addAction(QStringLiteral("删除该记录"));
    删除该记录->setObjectName(QStringLiteral("删除该记录"));
    全部删除 = 菜单->addAction(QStringLiteral("全部删除"));
    全部删除->setObjectName(QStringLiteral("全部删除"));

    for (QWidget* w : {static_cast<QWidget*>(分组框1), static_cast<QWidget*>(分组框2),
                       static_cast<QWidget*>(透明标签1), static_cast<QWidget*>(透明标签2),
                       static_cast<QWidget*>(透明标签3), static_cast<QWidget*>(状态条1)}) {
        w->setFocusPolicy(Qt::NoFocus);
    }
    setTabOrder(组合框1, 快递单号);
    setTabOrder(快递单号, 按钮1);
    setTabOrder(按钮1, 超级列表框1);
    setTabOrder(超级列表框1, 超级列表框2);
    选择夹1->setCurrentIndex(0);
}

void MainWindow::BindEvents() {
    connect(按钮1, &QPushButton::clicked, this, [this] { On按钮1Clicked(); });
    connect(超级列表框2, &ReportList::doubleClicked, this, [this] { RequeryFromHistory(); });
    connect(超级列表框2, &ReportList::rightClicked, this, [this] { ShowHistoryMenu(); });
    connect(删除该记录, &QAction::triggered, this, [this] { DeleteHistoryRecord(); });
    connect(全部删除, &QAction::triggered, this, [this] { DeleteAllHistory(); });
}

void MainWindow::OnCreated() {
    if (!BuildCourierTable(couriers_.names, couriers_.codes)) {
        dialogs_.MessageBox(Gbk("获取快递公司列表失败!"), kErrorFlags);
        return;
    }
    // Each insert at the top pushes the earlier names down: the selector ends in reverse table order.
    int position = 0;
    for (std::size_t i = 1; i <= couriers_.names.size(); ++i) {
        position = InsertEntry(组合框1, position, couriers_.names[i - 1], static_cast<int>(i));
    }
    组合框1->setCurrentIndex(-1);
    FitDropDownToEntries(组合框1);
    快递单号->setFocus();
    OpenHistoryStore();
}

}  // namespace yjx
