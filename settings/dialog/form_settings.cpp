/*
 * Builds and runs the generated settings dialog: a fixed-size tool window with the page tree on
 * the left, the page area beside it and a bar with OK and Cancel below. The constructor lays out
 * the form, fills the tree from the settings outline and selects the initial page. Selecting a
 * page stores its tree position in the settings and has the page builder rebuild the page area,
 * whose controls ControlList owns. FRebuilding is set while controls are built or freed, so the
 * edit event filter ignores the events they raise meanwhile.
 */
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

constexpr qreal DialogPointSize = 8;
// Passed to QFont::setStretch, where 100 is normal width, so text is drawn at 95 percent width.
constexpr int DialogStretch = 95;  // the longest captions of the catalogue fit the page

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QMargins ToQMargins(const TDialogMargins& m) { return {m.Left, m.Top, m.Right, m.Bottom}; }

// The density Qt sizes the dialog's fonts for (on X11 Xft.dpi, as the popup
// windows take it): the layout follows it, and the text is not scaled twice.
TDialogScale ScreenScale() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the scale falls back to 96 dots per inch.
    return TDialogScale::ForDpi(screen != nullptr ? screen->logicalDotsPerInchY() : 96.0);
}

}  // namespace

TFormSettings::TFormSettings(TSettings& settings, const std::string& caption, int width, int height,
                             std::vector<std::string> PasswordItems)
    : QDialog(nullptr),
      Settings(&settings),
      FPage(settings, *this, std::move(PasswordItems)),
      FScale(ScreenScale()),
      FControlMargins(ToQMargins(FScale.Margins(dialog_design::ControlMargins))),
      FGroupBoxMargins(ToQMargins(FScale.Margins(dialog_design::GroupBoxMargins))) {
    // CreateForm must come first, since the tree filling and page selection work on TreeView;
    // selecting the page already builds it.
    CreateForm(width, height);
    setWindowTitle(FromUtf8(caption));
    AddTreeNodes();
    // The user cannot expand items (setItemsExpandable is false), so every group is opened here
    // once.
    TreeView->expandAll();
    SelectInitialPage();
}

TFormSettings::~TFormSettings() {
    // The page's controls go first, in reverse order, before the form's own widgets.
    FRebuilding = true;
    // Blocked signals keep a selection change from building a page during teardown, and
    // FRebuilding makes eventFilter ignore the freed edits.
    TreeView->blockSignals(true);
    ClearControls();
}

void TFormSettings::CreateForm(int width, int height) {
    // A small tool window of fixed size; no help or minimise buttons.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    FFrame = FScale.Frame(width, height);
    setFixedSize(FFrame.Client.Width, FFrame.Client.Height);
    setSizeGripEnabled(false);
    // The pages are laid out for a small dialog font; a larger desktop font would cut captions.
    QFont dialogFont = font();
    // This only shrinks: a desktop font at or below 8 points keeps its size.
    if (dialogFont.pointSizeF() > DialogPointSize) dialogFont.setPointSizeF(DialogPointSize);
    dialogFont.setStretch(DialogStretch);
    setFont(dialogFont);

    auto* formLayout = new QVBoxLayout(this);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->setSpacing(0);
    auto* upper = new QHBoxLayout();
    upper->setContentsMargins(0, 0, 0, 0);
    upper->setSpacing(0);

    // The bar has no layout; the buttons get absolute geometry, and showEvent corrects their
    // horizontal position.
    Panel = new QFrame(this);
    Panel->setObjectName("Panel");
    Panel->setFixedHeight(FFrame.Bar.Height);
    Panel->setFrameShape(QFrame::StyledPanel);
    Panel->setFrameShadow(QFrame::Raised);

    MainPanel = new QWidget(this);
    MainPanel->setObjectName("MainPanel");
    new TDockLayout(MainPanel);

    TreeView = new TSettingsTree(this);
    TreeView->setObjectName("TreeView");
    TreeView->setFixedWidth(FFrame.Tree.Width);
    TreeView->setHeaderHidden(true);
    TreeView->setColumnCount(1);
    TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeView->setAllColumnsShowFocus(true);
    TreeView->setRootIsDecorated(false);
    TreeView->setItemsExpandable(false);
    TreeView->setExpandsOnDoubleClick(false);
    TreeView->setIndentation(FScale.Px(dialog_design::TreeIndent));
    // The chosen page stays marked when focus moves into the page.
    QPalette palette = TreeView->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    TreeView->setPalette(palette);
    // Every selection change, whether by the user or by SelectInitialPage, goes through
    // TreeViewChanging.
    connect(TreeView, &QTreeWidget::itemSelectionChanged, this, [this] { TreeViewChanging(); });

    upper->addWidget(TreeView);
    upper->addWidget(MainPanel, 1);
    formLayout->addLayout(upper, 1);
    formLayout->addWidget(Panel);

    BtnOK = new QPushButton(QStringLiteral("OK"), Panel);
    BtnOK->setObjectName("BtnOK");
    BtnCancel = new QPushButton(QString::fromUtf8("Отмена"), Panel);
    BtnCancel->setObjectName("BtnCancel");
    for (QPushButton* button : {BtnOK, BtnCancel}) {
        // Enter in an edit must not end the dialog: neither button is a default one.
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    BtnOK->setGeometry(FFrame.OK.Left, FFrame.OK.Top, FFrame.OK.Width, FFrame.OK.Height);
    BtnCancel->setGeometry(FFrame.Cancel.Left, FFrame.Cancel.Top, FFrame.Cancel.Width, FFrame.Cancel.Height);
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormSettings::showEvent(QShowEvent* event) {
    // The buttons keep their distance from the right edge of the final width.
    layout()->activate();
    // activate() runs the layout now so Panel has its final width; a designed bar of 400 pixels
    // laid out to 412 moves both buttons 12 pixels right.
    const int shift = Panel->width() - FFrame.Bar.Width;
    BtnCancel->move(FFrame.Cancel.Left + shift, FFrame.Cancel.Top);
    BtnOK->move(FFrame.OK.Left + shift, FFrame.OK.Top);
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

// Any result other than acceptance, including closing the window, gives 2.
int TFormSettings::RunModal() { return exec() == QDialog::Accepted ? 1 : 2; }

void TFormSettings::AddTreeNodes() {
    QTreeWidgetItem* group = nullptr;
    // The outline is a flat list in which pages follow their group; each page node is attached to
    // the group created last.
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
    // setCurrentItem emits itemSelectionChanged, which builds the page; when NodeAt finds nothing,
    // no page is built.
    if (QTreeWidgetItem* node = TreeView->NodeAt(position)) TreeView->setCurrentItem(node);
}

void TFormSettings::TreeViewChanging() {
    const QList<QTreeWidgetItem*> selected = TreeView->selectedItems();
    if (selected.isEmpty()) return;
    QTreeWidgetItem* node = selected.front();
    if (TSettingsTree::IsGroup(node)) return;  // groups are headings, never pages
    // The tree position, not the caption, is what SelectInitialPage reads back next time.
    Settings->TreeViewItemLastSelected = TreeView->NodePosition(node);
    BuildPage(node->text(0).toStdString());
}

void TFormSettings::BuildPage(const std::string& PageName) {
    // The page area stays hidden until the page is complete, and FRebuilding keeps eventFilter
    // from taking the rebuild's key and focus events as user input.
    MainPanel->hide();
    FRebuilding = true;
    ClearControls();
    FPage.Build(PageName);
    FRebuilding = false;
    MainPanel->show();
}

void TFormSettings::ClearControls() {
    // The page forgets its controls before they are freed; popping from the back frees them in
    // reverse creation order, each control before its container.
    FPage.ForgetControls();
    while (!ControlList.empty()) ControlList.pop_back();
}

QWidget* TFormSettings::FindItemControl(const std::string& Name) const {
    // Only items shown on the current page are found; any other name, or an item without a
    // control, gives null.
    const TSettingsItem* item = FPage.ShownItem(Name);
    return item != nullptr ? static_cast<QWidget*>(item->FormSettingItems) : nullptr;
}

TSettingsItem* TFormSettings::ItemOfControl(const QObject* control) const {
    if (control == nullptr) return nullptr;
    // A linear search over every item, comparing each stored control with the object; null when
    // none matches.
    for (int i = 0; i < Settings->Count(); ++i) {
        TSettingsItem* item = Settings->GetItem(i);
        if (item->FormSettingItems != nullptr && static_cast<QObject*>(static_cast<QWidget*>(item->FormSettingItems)) == control)
            return item;
    }
    return nullptr;
}
