// The builders of the page's controls and the handlers that keep the items'
// temporary values. Handlers listen only to what the user does (activated,
// textEdited, a click not marked as the program's), so loading a page never
// changes a value.
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontInfo>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTextDocument>
#include <QValidator>
#include <algorithm>

#include "common/text.h"
#include "settings/dialog/dock_layout.h"
#include "settings/dialog/form_settings.h"
#include "settings/dialog/integer_rules.h"

namespace {

const QMargins ControlMargins(5, 2, 5, 2);
const QMargins GroupBoxMargins(2, 2, 2, 2);
constexpr const char* TagProperty = "Tag";
constexpr const char* RowPanelProperty = "RowPanel";
constexpr int NoLengthLimit = 32767;

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Check boxes and group boxes read '&' as a shortcut mark; captions are shown as written.
QString LiteralCaption(const std::string& caption) { return FromUtf8(caption).replace('&', QStringLiteral("&&")); }

void SetHint(QWidget* control, const std::string& hint) {
    if (hint.empty()) return;
    QString text = FromUtf8(hint);
    // A hint that looks like markup is shown as written, not rendered.
    if (Qt::mightBeRichText(text)) text = QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>");
    control->setToolTip(text);
}

void Dock(QWidget* container, QWidget* control, TDock dock, const QMargins& margins) {
    static_cast<TDockLayout*>(container->layout())->addDocked(control, dock, margins);
}

// Only an optional minus sign and digits within the 32-bit range: pasted or
// dropped text that is not a whole number is refused as a whole.
class TIntegerValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        return IsIntegerEditText(input.toStdString()) ? Acceptable : Invalid;
    }
};

// The edit shows the whole stored text even when it is longer than the limit
// (it can then only get shorter); setText would otherwise cut it silently.
void SetEditText(QLineEdit* edit, const QString& text, int maxLen) {
    const int limit = maxLen > 0 ? maxLen : NoLengthLimit;
    edit->setMaxLength(std::max<int>(limit, static_cast<int>(text.size())));
    edit->setText(text);
}

int ItemMaxLen(const TSettingsItem& item) { return item.MaxLen > 0 ? item.MaxLen : 0; }

}  // namespace

template <class T, class... Args>
T* TFormSettings::AddControl(TSettingsItem* item, QWidget* container, Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)..., container);
    T* control = owned.get();
    ControlList.push_back(std::move(owned));
    if (item != nullptr) item->FormSettingItems = static_cast<QWidget*>(control);
    return control;
}

void TFormSettings::CreateGroupBox(TSettingsItem& item) {
    auto* box = AddControl<QGroupBox>(&item, MainPanel);
    box->setObjectName(FromUtf8(item.Name));
    box->setTitle(LiteralCaption(item.Caption));
    new TDockLayout(box);
    Dock(MainPanel, box, TDock::Top, GroupBoxMargins);
}

void TFormSettings::CreateCheckBox(TSettingsItem& item) {
    QWidget* container = nullptr;
    bool inRow = false;
    if (!item.ForEdit.empty()) {
        // Join the row of the named edit; an edit that is not on this page (or
        // not in a row) leaves the box an ordinary one.
        if (QWidget* edit = FindItemControl(item.ForEdit); edit != nullptr && edit->parentWidget() != nullptr &&
                                                          edit->parentWidget()->property(RowPanelProperty).toBool()) {
            container = edit->parentWidget();
            inRow = true;
        }
    }
    if (container == nullptr) container = FindItemControl(item.Group);
    if (container == nullptr) container = MainPanel;

    auto* box = AddControl<QCheckBox>(&item, container);
    box->setObjectName(FromUtf8(item.Name));
    box->setText(LiteralCaption(item.Caption));
    box->setProperty(TagProperty, 0);
    // The given width, unless the caption needs more in the dialog's font.
    if (item.Width != -1) box->setFixedWidth(std::max(item.Width, box->sizeHint().width()));
    SetHint(box, item.Hint);
    Dock(container, box, inRow ? TDock::Left : TDock::Top, ControlMargins);
    connect(box, &QCheckBox::toggled, this, [this, &item, box] { CheckBoxClick(item, box); });
}

QWidget* TFormSettings::CreateCaptionFrame(TSettingsItem& item, bool& inRow) {
    QWidget* box = FindItemControl(item.Group);
    QWidget* container = box != nullptr ? box : MainPanel;
    QFrame* row = nullptr;
    if (item.Placed == TPlaced::pHorizontal) {
        row = AddControl<QFrame>(nullptr, container);
        row->setFrameShape(QFrame::NoFrame);
        row->setProperty(RowPanelProperty, true);
        new TDockLayout(row);
        Dock(container, row, TDock::Top, ControlMargins);
    }
    if (!item.Caption.empty()) {
        QWidget* labelContainer = row != nullptr ? row : container;
        auto* label = AddControl<QLabel>(nullptr, labelContainer);
        label->setTextFormat(Qt::PlainText);
        label->setText(FromUtf8(item.Caption));
        if (row != nullptr) {
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            Dock(row, label, TDock::Client, ControlMargins);
        } else {
            Dock(container, label, TDock::Top, ControlMargins);
        }
    }
    inRow = row != nullptr;
    return row != nullptr ? row : container;
}

void TFormSettings::PlaceItemControl(TSettingsItem& item, QWidget* control, QWidget* container, bool inRow) {
    control->setObjectName(FromUtf8(item.Name));
    if (item.Width != -1) control->setFixedWidth(item.Width);
    SetHint(control, item.Hint);
    Dock(container, control, inRow ? TDock::Right : TDock::Top, ControlMargins);
    if (inRow) FitRowHeight(container, control);
}

void TFormSettings::FitRowHeight(QWidget* row, QWidget* control) {
    // Margins plus 10 plus the font's character height, and never less than the control needs.
    const int byFont = ControlMargins.top() + ControlMargins.bottom() + 10 + QFontInfo(control->font()).pixelSize();
    const int byControl = control->sizeHint().height() + ControlMargins.top() + ControlMargins.bottom();
    row->setFixedHeight(std::max(byFont, byControl));
}

void TFormSettings::CreateComboBox(TSettingsItem& item) {
    bool inRow = false;
    QWidget* container = CreateCaptionFrame(item, inRow);
    auto* combo = AddControl<QComboBox>(&item, container);
    combo->setEditable(false);
    for (const std::string& line : SplitLines(item.ListStr)) combo->addItem(FromUtf8(line));
    PlaceItemControl(item, combo, container, inRow);
    // activated comes only from the user; a stored index outside the list stays as it is.
    connect(combo, &QComboBox::activated, this, [&item](int index) { item.TempValueInt = index; });
}

void TFormSettings::CreateEdit(TSettingsItem& item) {
    bool inRow = false;
    QWidget* container = CreateCaptionFrame(item, inRow);
    auto* edit = AddControl<QLineEdit>(&item, container);
    edit->setMaxLength(ItemMaxLen(item) > 0 ? ItemMaxLen(item) : NoLengthLimit);
    const bool integer = item.ItemType == TSettingsType::stEditInteger;
    if (integer) edit->setValidator(new TIntegerValidator(edit));
    if (std::find(FPasswordItems.begin(), FPasswordItems.end(), item.Name) != FPasswordItems.end())
        edit->setEchoMode(QLineEdit::Password);
    PlaceItemControl(item, edit, container, inRow);
    edit->installEventFilter(this);
    // textEdited comes only from the user, never from the text the page fills in.
    connect(edit, &QLineEdit::textEdited, this, [&item, integer](const QString& text) {
        if (integer) {
            if (const auto value = IntegerEditValue(text.toStdString())) item.TempValueInt = *value;
        } else {
            item.TempValueStr = text.toStdString();
        }
    });
}

int TFormSettings::ContentWidth(const QWidget* container) const {
    if (container == nullptr || container == MainPanel) return FPageWidth;
    const QMargins& docked = container->property(RowPanelProperty).toBool() ? ControlMargins : GroupBoxMargins;
    const QMargins own = container->contentsMargins();
    return ContentWidth(container->parentWidget()) - docked.left() - docked.right() - own.left() - own.right();
}

void TFormSettings::FitRowCaptions() {
    for (const auto& owned : ControlList) {
        QWidget* row = owned.get();
        if (!row->property(RowPanelProperty).toBool()) continue;
        QLabel* label = nullptr;
        int room = ContentWidth(row);
        for (QWidget* inner : row->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (auto* l = qobject_cast<QLabel*>(inner)) {
                label = l;
                continue;
            }
            const QSize size = inner->sizeHint().expandedTo(inner->minimumSize()).boundedTo(inner->maximumSize());
            room -= size.width() + ControlMargins.left() + ControlMargins.right();
        }
        if (label == nullptr) continue;
        room -= ControlMargins.left() + ControlMargins.right();
        if (room <= 0 || label->sizeHint().width() <= room) continue;
        label->setWordWrap(true);
        const int needed = label->heightForWidth(room) + ControlMargins.top() + ControlMargins.bottom();
        if (needed > row->maximumHeight()) row->setFixedHeight(needed);
    }
}

void TFormSettings::FillPage() {
    FitRowCaptions();
    for (int i = 0; i < Settings->Count(); ++i) {
        TSettingsItem& item = *Settings->GetItem(i);
        auto* control = static_cast<QWidget*>(item.FormSettingItems);
        if (control == nullptr) continue;
        switch (item.ItemType) {
            case TSettingsType::stGroupBox: {
                // Fit the box to what it holds: its frame and caption plus each control with its margins.
                const QMargins frame = control->contentsMargins();
                const int content = static_cast<TDockLayout*>(control->layout())->contentHeight();
                control->setFixedHeight(frame.top() + frame.bottom() + content + 2);
                break;
            }
            case TSettingsType::stCheckBox: {
                auto* box = static_cast<QCheckBox*>(control);
                box->setProperty(TagProperty, CheckBoxSetByProgram);
                box->setChecked(item.TempValueBool);
                SetItemEnabled(item.SwitchingItemName, item.TempValueBool);
                box->setProperty(TagProperty, 0);
                break;
            }
            case TSettingsType::stComboBox:
                // An index outside the list shows no entry.
                static_cast<QComboBox*>(control)->setCurrentIndex(item.TempValueInt);
                break;
            case TSettingsType::stEditInteger:
                SetEditText(static_cast<QLineEdit*>(control), QString::number(item.TempValueInt), ItemMaxLen(item));
                break;
            case TSettingsType::stEditString:
                SetEditText(static_cast<QLineEdit*>(control), FromUtf8(item.TempValueStr), ItemMaxLen(item));
                break;
            case TSettingsType::stNoneBool:
            case TSettingsType::stNoneInt:
            case TSettingsType::stNoneStr: break;
        }
    }
}

void TFormSettings::SetItemEnabled(const std::string& Name, bool Enabled) {
    QWidget* control = FindItemControl(Name);
    if (control == nullptr) return;
    control->setEnabled(Enabled);
    if (qobject_cast<QGroupBox*>(control) == nullptr) return;
    for (QWidget* inner : control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        inner->setEnabled(Enabled);
        if (!inner->property(RowPanelProperty).toBool()) continue;
        for (QWidget* inRow : inner->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) inRow->setEnabled(Enabled);
    }
}

void TFormSettings::CheckBoxClick(TSettingsItem& item, QCheckBox* box) {
    if (box->property(TagProperty).toInt() != 0) return;  // the program is filling the page
    item.TempValueBool = box->isChecked();
    SetItemEnabled(item.SwitchingItemName, item.TempValueBool);
}

bool TFormSettings::EditKeyPress(TSettingsItem& item, QLineEdit* edit, const QKeyEvent& key) {
    if (item.ItemType != TSettingsType::stEditInteger) return true;
    // Shortcuts (copy, paste, undo...) pass; what they insert is checked by the validator.
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return true;
    const QString typed = key.text();
    if (typed.isEmpty()) return true;  // arrows, Home, End and other keys that type nothing
    const char16_t first = typed.front().unicode();
    if (first < 0x20 || first == 0x7f) return true;  // Backspace, Delete, Tab, Enter, Escape
    for (QChar ch : typed) {
        if (!IntegerEditAcceptsChar(ch.unicode())) return false;
        if (ch == QLatin1Char('-')) {
            const bool selected = edit->hasSelectedText();
            const int caret = selected ? edit->selectionStart() : edit->cursorPosition();
            if (!IntegerEditAcceptsMinus(edit->text().toStdString(), caret, selected ? edit->selectionLength() : 0))
                return false;
        }
    }
    return true;
}

void TFormSettings::EditExit(TSettingsItem& item, QLineEdit* edit) {
    if (item.ItemType != TSettingsType::stEditInteger) return;
    // Only a value the user has typed is corrected; one loaded from the file stays as it is.
    if (!edit->isModified()) return;
    const int32_t value = IntegerEditExitValue(edit->text().toStdString(), item);
    SetEditText(edit, QString::number(value), ItemMaxLen(item));
    item.TempValueInt = value;
}

bool TFormSettings::eventFilter(QObject* watched, QEvent* event) {
    if (!FRebuilding && (event->type() == QEvent::KeyPress || event->type() == QEvent::FocusOut)) {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        TSettingsItem* item = edit != nullptr ? ItemOfControl(edit) : nullptr;
        if (item != nullptr) {
            if (event->type() == QEvent::KeyPress) {
                if (!EditKeyPress(*item, edit, *static_cast<QKeyEvent*>(event))) return true;  // dropped
            } else {
                EditExit(*item, edit);
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
