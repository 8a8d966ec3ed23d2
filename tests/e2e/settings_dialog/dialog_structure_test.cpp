// The dialog's frame, its tree and how each page is built from the catalogue.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>

#include "settings/dialog/settings_tree.h"
#include "tests/e2e/settings_dialog/dialog_fixture.h"

namespace dialogtest {
namespace {

struct PageCase {
    const char* group;
    const char* page;
    int position;  // counted over all tree nodes
};

const PageCase Pages[] = {
    {"Общие", "Форма", 1},    {"Общие", "Автоматизация", 2},  {"Общие", "Скриншот", 3},
    {"Загрузка", "Размер", 5}, {"Загрузка", "Настройки", 6}, {"Загрузка", "Прокси", 7},
};

TEST_F(SettingsDialogTest, WindowFrameButtonsAndTree) {
    const int result = RunDialog([](TFormSettings& form) {
        EXPECT_EQ(form.windowTitle(), Q(Caption));
        EXPECT_EQ(form.size(), QSize(Px(560), Px(320)));
        // The text at the desktop's density, once: 8 points.
        EXPECT_NEAR(QFontInfo(form.font()).pixelSize(), 8 * TestDpi / 72.0, 1);
        EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "the dialog must not be resizable";
        EXPECT_EQ(form.windowType(), Qt::Tool);
        EXPECT_TRUE(form.isModal());
        const QRect screen = QApplication::primaryScreen()->availableGeometry();
        EXPECT_LE((form.geometry().center() - screen.center()).manhattanLength(), 2) << "not centred";

        // The bar spans the bottom; the buttons keep 20 pixels to each other and to the right edge.
        EXPECT_EQ(form.Panel->geometry(), QRect(0, Px(280), Px(560), Px(320) - Px(280)));
        EXPECT_EQ(form.BtnOK->text(), "OK");
        EXPECT_EQ(form.BtnCancel->text(), Q("Отмена"));
        EXPECT_EQ(form.BtnCancel->geometry(), QRect(Px(560) - Px(75) - Px(20), Px(8), Px(75), Px(25)));
        EXPECT_EQ(form.BtnOK->geometry(), QRect(Px(560) - 2 * Px(75) - 2 * Px(20), Px(8), Px(75), Px(25)));
        EXPECT_FALSE(form.BtnOK->isDefault() || form.BtnOK->autoDefault());
        EXPECT_FALSE(form.BtnCancel->isDefault() || form.BtnCancel->autoDefault());

        EXPECT_EQ(form.TreeView->geometry(), QRect(0, 0, Px(130), Px(280)));
        EXPECT_EQ(form.MainPanel->geometry(), QRect(Px(130), 0, Px(560) - Px(130), Px(280)));
        EXPECT_FALSE(form.TreeView->rootIsDecorated());
        EXPECT_FALSE(form.TreeView->itemsExpandable());
        EXPECT_TRUE(form.TreeView->isHeaderHidden());

        // Groups bold and never selectable, pages under them, in the catalogue's order.
        ASSERT_EQ(form.TreeView->topLevelItemCount(), 2);
        for (const PageCase& p : Pages) {
            SCOPED_TRACE(p.page);
            QTreeWidgetItem* page = TreeNode(form, p.page);
            ASSERT_NE(page, nullptr);
            ASSERT_NE(page->parent(), nullptr);
            EXPECT_EQ(page->parent()->text(0), Q(p.group));
            EXPECT_TRUE(page->parent()->font(0).bold());
            EXPECT_FALSE(page->parent()->flags() & Qt::ItemIsSelectable);
            EXPECT_TRUE(page->parent()->isExpanded());
            EXPECT_FALSE(page->font(0).bold());
            EXPECT_EQ(form.TreeView->NodePosition(page), p.position);
        }
        // The first opening shows the first page.
        ASSERT_EQ(form.TreeView->selectedItems().size(), 1);
        EXPECT_EQ(form.TreeView->selectedItems().front()->text(0), Q("Форма"));
    });
    EXPECT_EQ(result, 2);
}

TEST_F(SettingsDialogTest, ClickOnGroupChangesNothing) {
    RunDialog([this](TFormSettings& form) {
        QLineEdit* edit = Control<QLineEdit>(form, "EditInt1");
        ASSERT_NE(edit, nullptr);
        TypeInto(form, edit, "33", false);
        for (const char* group : {"Загрузка", "Общие"}) {
            ClickTreeNode(form, group);
            EXPECT_EQ(Control<QLineEdit>(form, "EditInt1"), edit) << "the page was rebuilt";
            EXPECT_EQ(edit->text(), "33");
            EXPECT_EQ(settings->TreeViewItemLastSelected, 1);
            ASSERT_EQ(form.TreeView->selectedItems().size(), 1);
            EXPECT_EQ(form.TreeView->selectedItems().front()->text(0), Q("Форма"));
        }
        // The keyboard steps over group headings from page to page.
        form.TreeView->setFocus();
        form.TreeView->setCurrentItem(TreeNode(form, "Скриншот"));
        QTest::keyClick(form.TreeView, Qt::Key_Down);
        EXPECT_EQ(form.TreeView->selectedItems().front()->text(0), Q("Размер"));
        EXPECT_EQ(settings->TreeViewItemLastSelected, 5);
        QTest::keyClick(form.TreeView, Qt::Key_Up);
        EXPECT_EQ(form.TreeView->selectedItems().front()->text(0), Q("Скриншот"));
    });
}

// Whether a widget's rectangle lies inside another's, both in the coordinates of `in`.
QRect RectIn(QWidget* widget, QWidget* in) { return QRect(widget->mapTo(in, QPoint(0, 0)), widget->size()); }

void CheckPageLayout(TFormSettings& form, const TSettings& settings, const std::string& page) {
    std::vector<QWidget*> topLevel;  // controls stacked directly on the page
    for (int i = 0; i < settings.Count(); ++i) {
        const TSettingsItem& item = *settings.GetItem(i);
        if (item.PageName != page) continue;
        SCOPED_TRACE(item.Name);
        auto* control = static_cast<QWidget*>(item.FormSettingItems);
        ASSERT_NE(control, nullptr) << "no control built";
        EXPECT_EQ(control->objectName(), Q(item.Name));
        EXPECT_TRUE(control->isVisible());
        EXPECT_TRUE(form.MainPanel->rect().contains(RectIn(control, form.MainPanel))) << "cut off by the page";
        if (item.Width != -1 && item.ItemType != TSettingsType::stCheckBox) {
            EXPECT_EQ(control->width(), Px(item.Width));
        }
        EXPECT_EQ(control->toolTip(), Q(item.Hint));
        if (control->parentWidget() == form.MainPanel) topLevel.push_back(control);

        QWidget* row = control->parentWidget();
        const bool inRow = row != nullptr && row->property("RowPanel").toBool();
        switch (item.ItemType) {
            case TSettingsType::stGroupBox: {
                auto* box = qobject_cast<QGroupBox*>(control);
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(box->title(), Q(item.Caption));
                EXPECT_EQ(box->parentWidget(), form.MainPanel);
                // Sized to its content: everything inside, and little room left below.
                int lowest = 0;
                for (QWidget* inner : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                    EXPECT_TRUE(box->contentsRect().contains(inner->geometry())) << inner->objectName().toStdString();
                    lowest = std::max(lowest, inner->geometry().bottom());
                }
                EXPECT_LE(box->contentsRect().bottom() - lowest, Px(6));
                break;
            }
            case TSettingsType::stCheckBox: {
                auto* box = qobject_cast<QCheckBox*>(control);
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(box->text(), Q(item.Caption));
                // The given width at least, and never less than the caption needs.
                EXPECT_GE(box->width(), box->sizeHint().width()) << "caption cut";
                if (item.Width != -1) {
                    EXPECT_GE(box->width(), Px(item.Width));
                }
                if (!item.ForEdit.empty()) {
                    // At the left of its edit's row.
                    QWidget* edit = form.FindItemControl(item.ForEdit);
                    ASSERT_NE(edit, nullptr);
                    EXPECT_EQ(box->parentWidget(), edit->parentWidget());
                    EXPECT_EQ(box->x(), Px(5));
                    EXPECT_LT(box->geometry().right(), edit->x());
                }
                break;
            }
            case TSettingsType::stComboBox:
            case TSettingsType::stEditInteger:
            case TSettingsType::stEditString: {
                if (item.ItemType == TSettingsType::stComboBox) {
                    ASSERT_NE(qobject_cast<QComboBox*>(control), nullptr);
                } else {
                    auto* edit = qobject_cast<QLineEdit*>(control);
                    ASSERT_NE(edit, nullptr);
                    EXPECT_EQ(edit->maxLength(), item.MaxLen > 0 ? item.MaxLen : 32767);
                }
                EXPECT_EQ(inRow, item.Placed == TPlaced::pHorizontal);
                QWidget* holder = inRow ? row->parentWidget() : control->parentWidget();
                EXPECT_EQ(holder, item.Group.empty() ? form.MainPanel : form.FindItemControl(item.Group));
                QLabel* label = nullptr;
                for (QLabel* l : (inRow ? row : holder)->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
                    if (l->text() == Q(item.Caption)) label = l;
                }
                EXPECT_EQ(label != nullptr, !item.Caption.empty()) << "caption label";
                if (inRow) {
                    // The control at the right of the row, the label filling the left.
                    EXPECT_EQ(control->geometry().right(), row->width() - 1 - Px(5));
                    EXPECT_GE(control->y(), 0);
                    EXPECT_LE(control->geometry().bottom(), row->height() - 1);
                    if (label != nullptr) {
                        EXPECT_LT(label->geometry().right(), control->x());
                        if (label->wordWrap()) {
                            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "label text cut";
                        } else {
                            EXPECT_GE(label->width(), label->sizeHint().width()) << "label text cut";
                        }
                    }
                } else if (label != nullptr) {
                    EXPECT_LE(label->geometry().bottom(), control->y()) << "label above its control";
                }
                break;
            }
            default: break;
        }
    }
    // Controls stand on the page one below the other, in order, without overlapping.
    for (size_t i = 1; i < topLevel.size(); ++i) {
        EXPECT_GE(topLevel[i]->y(), topLevel[i - 1]->geometry().bottom()) << topLevel[i]->objectName().toStdString();
    }
}

TEST_F(SettingsDialogTest, EveryPageIsBuiltFromItsItems) {
    const QString artefacts = Q(std::getenv("VORNIKA_BUILD_DIR") ? std::getenv("VORNIKA_BUILD_DIR") : ".") +
                              "/test-artifacts";
    QDir().mkpath(artefacts);
    RunDialog([&](TFormSettings& form) {
        for (const PageCase& p : Pages) {
            SCOPED_TRACE(p.page);
            ClickTreeNode(form, p.page);
            EXPECT_EQ(settings->TreeViewItemLastSelected, p.position);
            QApplication::processEvents();
            CheckPageLayout(form, *settings, p.page);
            // Nothing of another page stays behind.
            for (int i = 0; i < settings->Count(); ++i) {
                const TSettingsItem& item = *settings->GetItem(i);
                if (item.PageName != p.page) {
                    EXPECT_EQ(item.FormSettingItems, nullptr) << item.Name;
                }
            }
            const QString density = TestDpi == 96 ? QString() : QString("%1dpi-").arg(TestDpi);
            const QString file = artefacts + QString("/settings-%1page-%2.png").arg(density).arg(p.position);
            EXPECT_TRUE(form.grab().save(file, "PNG")) << file.toStdString();
        }
        // Check boxes built before the group box they name stand above it on the page.
        ClickTreeNode(form, "Скриншот");
        QWidget* check = form.FindItemControl("ChkBoxScreenshot");
        QWidget* box = form.FindItemControl("GrpBxScreenshot");
        ASSERT_TRUE(check != nullptr && box != nullptr);
        EXPECT_EQ(check->parentWidget(), form.MainPanel);
        EXPECT_LT(check->geometry().bottom(), box->y());
    });
}

// What a user reads on a page, line by line and left to right: group
// titles, check boxes ("[x] " or "[ ] " and the caption), captions, choice
// lists ("{" the entries "}", the chosen one marked "*"), text fields ("["
// the text "]"). The controls of one row count as one line.
std::vector<std::string> PageTexts(TFormSettings& form) {
    struct Seen {
        int line, x;
        std::string text;
    };
    std::vector<Seen> seen;
    for (QWidget* w : form.MainPanel->findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        std::string text;
        if (auto* box = qobject_cast<QGroupBox*>(w)) {
            text = box->title().toStdString();
        } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
            text = (check->isChecked() ? "[x] " : "[ ] ") + check->text().toStdString();
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            text = label->text().toStdString();
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            text = "{";
            for (int i = 0; i < combo->count(); ++i)
                text += std::string(i ? "|" : "") + (i == combo->currentIndex() ? "*" : "") +
                        combo->itemText(i).toStdString();
            text += "}";
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            text = "[" + edit->text().toStdString() + "]";
        }
        if (text.empty()) continue;
        QWidget* parent = w->parentWidget();
        const bool inRow = parent != nullptr && parent->property("RowPanel").toBool();
        seen.push_back({(inRow ? parent : w)->mapTo(form.MainPanel, QPoint(0, 0)).y(),
                        w->mapTo(form.MainPanel, QPoint(0, 0)).x(), text});
    }
    std::stable_sort(seen.begin(), seen.end(),
                     [](const Seen& a, const Seen& b) { return a.line != b.line ? a.line < b.line : a.x < b.x; });
    std::vector<std::string> texts;
    for (const Seen& s : seen) texts.push_back(s.text);
    return texts;
}

// Each setting on its page with its caption and, on a first start (no INI
// file), its default value, as a user finds them.
TEST_F(SettingsDialogTest, EachSettingIsOnItsPageWithItsCaptionAndDefault) {
    const std::pair<const char*, std::vector<std::string>> expected[] = {
        {"Форма",
         {"[x] Использовать выравнивание формы", "Выравнивание формы", "Выравнивание по вертикали:",
          "{По верхнему краю|По центру|*По нижнему краю}", "Выравнивание по горизонтали:",
          "{По левому краю|*По центру|По правому краю}", "Смещение от верхнего/нижнего края к центру:", "[-10]",
          "Смещение от левого/правого края к центру:", "[0]", "[x] Показывать форму при запуске программы",
          "[ ] Не показывать форму (если она скрыта) после создания скриншота"}},
        {"Автоматизация",
         {"Автоматически", "[x] Запускать программу при запуске Windows",
          "[ ] Загружать изображения на фотохостинг после создания скриншота",
          "[ ] Загружать файлы или ссылки изображений на фотохостинг",
          "[x] Помещать ссылки в буфер обмена после загрузки изображений"}},
        {"Скриншот",
         {"[x] Использовать лупу", "Настройки лупы", "Количество клеток по горизонтали (только нечетные):", "[51]",
          "Количество клеток по вертикали (только нечетные):", "[31]", "Коэффициент увеличения:", "[9]",
          "Снимать:", "{*Основной экран|Экран под указателем|Все экраны}"}},
        {"Размер",
         {"[ ] Предварительное уменьшение изображений",
          "Настройки размера изображений перед загрузкой на фотохостинг", "Уменьшать:",
          "{*По большей стороне|По горизонтали|По вертикали}", "Размер изображения (в пикселях):", "[1024]"}},
        {"Настройки",
         {"Настройки загрузки изображений на фотохостинг", "[ ] Накладывать водяной знак", "[]",
          "[ ] Уменьшать изображение до", "[640]", "[ ] Конвертировать в JPEG", "[75]", "Настройки превью",
          "Размер превью:", "[180]", "Вид превью:",
          // The "c" of the third entry is the Latin letter, as the program writes it.
          "{*Написать размер изображения|Надпись на превью|Убрать надпись \x63 превью}", "Надпись на превью:",
          "[Увеличить]"}},
        {"Прокси",
         {"[ ] Использовать прокси", "Настройки прокси", "Прокси сервер:", "[]", "Логин:", "[]", "Пароль:", "[]",
          "Порт:", "[0]"}},
    };
    RunDialog([&](TFormSettings& form) {
        for (const auto& [page, texts] : expected) {
            SCOPED_TRACE(page);
            ClickTreeNode(form, page);
            QApplication::processEvents();
            EXPECT_EQ(PageTexts(form), texts);
        }
    });
}

TEST_F(SettingsDialogTest, LastPageIsShownAtTheNextOpening) {
    RunDialog([](TFormSettings& form) { ClickTreeNode(form, "Прокси"); });  // then cancelled
    EXPECT_EQ(settings->TreeViewItemLastSelected, 7);
    RunDialog([](TFormSettings& form) {
        ASSERT_EQ(form.TreeView->selectedItems().size(), 1);
        EXPECT_EQ(form.TreeView->selectedItems().front()->text(0), Q("Прокси"));
        EXPECT_NE(form.FindItemControl("EditProxy1"), nullptr);
        EXPECT_EQ(form.FindItemControl("ChkBox1"), nullptr);
        ClickTreeNode(form, "Автоматизация");
        ClickWidget(form.BtnOK);
    });
    RunDialog([](TFormSettings& form) {
        EXPECT_EQ(form.TreeView->selectedItems().front()->text(0), Q("Автоматизация"));
    });
}

TEST_F(SettingsDialogTest, SecondOpeningOnlyRaisesTheOpenDialog) {
    RunDialog([this](TFormSettings& form) {
        ClickTreeNode(form, "Размер");
        EXPECT_EQ(settings->ShowSettings(Caption, 560, 320), 2);
        EXPECT_EQ(settings->FormSettings, &form);
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form, 2000));
        int dialogs = 0;
        for (QWidget* w : QApplication::topLevelWidgets()) dialogs += qobject_cast<TFormSettings*>(w) != nullptr;
        EXPECT_EQ(dialogs, 1);
        // Still the same dialog on the same page.
        EXPECT_EQ(form.TreeView->selectedItems().front()->text(0), Q("Размер"));
    });
    EXPECT_EQ(settings->FormSettings, nullptr);
}

}  // namespace
}  // namespace dialogtest
