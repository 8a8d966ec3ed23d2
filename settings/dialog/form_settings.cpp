#include "settings/dialog/form_settings.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <algorithm>

#include "settings/dialog/dock_layout.h"
#include "settings/dialog/settings_outline.h"
#include "settings/dialog/settings_tree.h"

namespace {

constexpr int PanelHeight = 40;
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 25;
constexpr int TreeWidth = 130;
constexpr qreal DialogPointSize = 8;
constexpr int DialogStretch = 95;  // the longest captions of the catalogue fit the page

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

TFormSettings::TFormSettings(TSettings& settings, const std::string& caption, int width, int height,
                             std::vector<std::string> PasswordItems)
    : QDialog(nullptr), Settings(&settings), FPage(settings, *this, std::move(PasswordItems)) {
    CreateForm(width, height);
    setWindowTitle(FromUtf8(caption));
    AddTreeNodes();
    TreeView->expandAll();
    SelectInitialPage();
}

TFormSettings::~TFormSettings() {
    // The page's controls go first, in reverse order, before the form's own widgets.
    FRebuilding = true;
    TreeView->blockSignals(true);
    ClearControls();
}

void TFormSettings::CreateForm(int width, int height) {
    // A small tool window of fixed size; no help or minimise buttons.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(width, height);
    setSizeGripEnabled(false);
    FPageWidth = std::max(0, width - TreeWidth);
    // The pages are laid out for a small dialog font; a larger desktop font would cut captions.
    QFont dialogFont = font();
    if (dialogFont.pointSizeF() > DialogPointSize) dialogFont.setPointSizeF(DialogPointSize);
    dialogFont.setStretch(DialogStretch);
    setFont(dialogFont);

    auto* formLayout = new QVBoxLayout(this);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->setSpacing(0);
    auto* upper = new QHBoxLayout();
    upper->setContentsMargins(0, 0, 0, 0);
    upper->setSpacing(0);

    Panel = new QFrame(this);
    Panel->setObjectName("Panel");
    Panel->setFixedHeight(PanelHeight);
    Panel->setFrameShape(QFrame::StyledPanel);
    Panel->setFrameShadow(QFrame::Raised);

    MainPanel = new QWidget(this);
    MainPanel->setObjectName("MainPanel");
    new TDockLayout(MainPanel);

    TreeView = new TSettingsTree(this);
    TreeView->setObjectName("TreeView");
    TreeView->setFixedWidth(TreeWidth);
    TreeView->setHeaderHidden(true);
    TreeView->setColumnCount(1);
    TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeView->setAllColumnsShowFocus(true);
    TreeView->setRootIsDecorated(false);
    TreeView->setItemsExpandable(false);
    TreeView->setExpandsOnDoubleClick(false);
    TreeView->setIndentation(16);
    // The chosen page stays marked when focus moves into the page.
    QPalette palette = TreeView->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    TreeView->setPalette(palette);
    connect(TreeView, &QTreeWidget::itemSelectionChanged, this, [this] { TreeViewChanging(); });

    upper->addWidget(TreeView);
    upper->addWidget(MainPanel, 1);
    formLayout->addLayout(upper, 1);
    formLayout->addWidget(Panel);

    const int buttonTop = PanelHeight / 2 - ButtonHeight / 2;
    BtnOK = new QPushButton(QStringLiteral("OK"), Panel);
    BtnOK->setObjectName("BtnOK");
    BtnCancel = new QPushButton(QString::fromUtf8("Отмена"), Panel);
    BtnCancel->setObjectName("BtnCancel");
    for (QPushButton* button : {BtnOK, BtnCancel}) {
        // Enter in an edit must not end the dialog: neither button is a default one.
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setGeometry(0, buttonTop, ButtonWidth, ButtonHeight);
    }
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormSettings::showEvent(QShowEvent* event) {
    // Place the buttons from the final width: 20 pixels between them and to the right edge.
    layout()->activate();
    const int panelWidth = Panel->width();
    BtnCancel->move(panelWidth - BtnCancel->width() - 20, BtnCancel->y());
    BtnOK->move(panelWidth - BtnCancel->width() - BtnOK->width() - 40, BtnOK->y());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
    QDialog::showEvent(event);
}

void TFormSettings::BringToFront() {
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

int TFormSettings::RunModal() { return exec() == QDialog::Accepted ? 1 : 2; }

void TFormSettings::AddTreeNodes() {
    QTreeWidgetItem* group = nullptr;
    for (const TOutlineNode& node : SettingsOutline(*Settings)) {
        if (node.Group) {
            group = new QTreeWidgetItem(TreeView, QStringList(FromUtf8(node.Text)));
            // A heading only: it can be clicked but never becomes the chosen page.
            group->setFlags(Qt::ItemIsEnabled);
            QFont bold = group->font(0);
            bold.setBold(true);
            group->setFont(0, bold);
        } else {
            auto* page = new QTreeWidgetItem(group, QStringList(FromUtf8(node.Text)));
            page->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        }
    }
}

void TFormSettings::SelectInitialPage() {
    const int position = InitialPagePosition(SettingsOutline(*Settings), Settings->TreeViewItemLastSelected);
    if (QTreeWidgetItem* node = TreeView->NodeAt(position)) TreeView->setCurrentItem(node);
}

void TFormSettings::TreeViewChanging() {
    const QList<QTreeWidgetItem*> selected = TreeView->selectedItems();
    if (selected.isEmpty()) return;
    QTreeWidgetItem* node = selected.front();
    if (TSettingsTree::IsGroup(node)) return;  // groups are headings, never pages
    Settings->TreeViewItemLastSelected = TreeView->NodePosition(node);
    BuildPage(node->text(0).toStdString());
}

void TFormSettings::BuildPage(const std::string& PageName) {
    MainPanel->hide();
    FRebuilding = true;
    ClearControls();
    FPage.Build(PageName);
    FRebuilding = false;
    MainPanel->show();
}

void TFormSettings::ClearControls() {
    FPage.ForgetControls();
    while (!ControlList.empty()) ControlList.pop_back();
}

QWidget* TFormSettings::FindItemControl(const std::string& Name) const {
    const TSettingsItem* item = FPage.ShownItem(Name);
    return item != nullptr ? static_cast<QWidget*>(item->FormSettingItems) : nullptr;
}

TSettingsItem* TFormSettings::ItemOfControl(const QObject* control) const {
    if (control == nullptr) return nullptr;
    for (int i = 0; i < Settings->Count(); ++i) {
        TSettingsItem* item = Settings->GetItem(i);
        if (item->FormSettingItems != nullptr && static_cast<QObject*>(static_cast<QWidget*>(item->FormSettingItems)) == control)
            return item;
    }
    return nullptr;
}
