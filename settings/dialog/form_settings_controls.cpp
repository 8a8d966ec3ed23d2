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

#include "settings/dialog/dock_layout.h"
#include "settings/dialog/form_settings.h"
#include "settings/dialog/integer_rules.h"

namespace {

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
    Dock(MainPanel, box, TDock::Top, FGroupBoxMargins);
}

void TFormSettings::CreateCheckBox(TSettingsItem& item, const TPagePlace& place) {
    QWidget* edit = place.RowOf != nullptr ? static_cast<QWidget*>(place.RowOf->FormSettingItems) : nullptr;
    const bool inRow = edit != nullptr && edit->parentWidget() != nullptr;
    QWidget* container = inRow ? edit->parentWidget() : FindItemControl(place.GroupBox ? place.GroupBox->Name : "");
    if (container == nullptr) container = MainPanel;

    auto* box = AddControl<QCheckBox>(&item, container);
    box->setObjectName(FromUtf8(item.Name));
    box->setText(LiteralCaption(item.Caption));
    box->setProperty(TagProperty, 0);
    // The given width, unless the caption needs more in the dialog's font.
    if (item.Width != -1) box->setFixedWidth(std::max(FScale.Px(item.Width), box->sizeHint().width()));
    SetHint(box, item.Hint);
    Dock(container, box, inRow ? TDock::Left : TDock::Top, FControlMargins);
    connect(box, &QCheckBox::toggled, this, [this, &item, box] {
        if (box->property(TagProperty).toInt() != 0) return;  // the program is filling the page
        FPage.CheckBoxClicked(item, box->isChecked());
    });
}

QWidget* TFormSettings::CreateCaptionFrame(TSettingsItem& item, const TPagePlace& place) {
    QWidget* box = place.GroupBox != nullptr ? static_cast<QWidget*>(place.GroupBox->FormSettingItems) : nullptr;
    QWidget* container = box != nullptr ? box : MainPanel;
    QFrame* row = nullptr;
    if (place.InRow) {
        row = AddControl<QFrame>(nullptr, container);
        row->setFrameShape(QFrame::NoFrame);
        row->setProperty(RowPanelProperty, true);
        new TDockLayout(row);
        Dock(container, row, TDock::Top, FControlMargins);
    }
    if (!item.Caption.empty()) {
        QWidget* labelContainer = row != nullptr ? row : container;
        auto* label = AddControl<QLabel>(nullptr, labelContainer);
        label->setTextFormat(Qt::PlainText);
        label->setText(FromUtf8(item.Caption));
        if (row != nullptr) {
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            Dock(row, label, TDock::Client, FControlMargins);
        } else {
            Dock(container, label, TDock::Top, FControlMargins);
        }
    }
    return row != nullptr ? row : container;
}

void TFormSettings::PlaceItemControl(TSettingsItem& item, QWidget* control, QWidget* container, bool inRow) {
    control->setObjectName(FromUtf8(item.Name));
    if (item.Width != -1) control->setFixedWidth(FScale.Px(item.Width));
    SetHint(control, item.Hint);
    Dock(container, control, inRow ? TDock::Right : TDock::Top, FControlMargins);
    if (inRow) FitRowHeight(container, control);
}

void TFormSettings::FitRowHeight(QWidget* row, QWidget* control) {
    // Margins plus the padding plus the font's character height, and never less than the control needs.
    const int byFont = FControlMargins.top() + FControlMargins.bottom() + FScale.Px(dialog_design::RowPadding) +
                       QFontInfo(control->font()).pixelSize();
    const int byControl = control->sizeHint().height() + FControlMargins.top() + FControlMargins.bottom();
    row->setFixedHeight(std::max(byFont, byControl));
}

void TFormSettings::CreateComboBox(TSettingsItem& item, const TPagePlace& place,
                                   const std::vector<std::string>& entries) {
    QWidget* container = CreateCaptionFrame(item, place);
    auto* combo = AddControl<QComboBox>(&item, container);
    combo->setEditable(false);
    for (const std::string& line : entries) combo->addItem(FromUtf8(line));
    PlaceItemControl(item, combo, container, place.InRow);
    // activated comes only from the user; a stored index outside the list stays as it is.
    connect(combo, &QComboBox::activated, this, [this, &item](int index) { FPage.ChoiceMade(item, index); });
}

void TFormSettings::CreateEdit(TSettingsItem& item, const TPagePlace& place, bool integer, int maxLen,
                               bool password) {
    QWidget* container = CreateCaptionFrame(item, place);
    auto* edit = AddControl<QLineEdit>(&item, container);
    edit->setMaxLength(maxLen > 0 ? maxLen : NoLengthLimit);
    if (integer) edit->setValidator(new TIntegerValidator(edit));
    if (password) edit->setEchoMode(QLineEdit::Password);
    PlaceItemControl(item, edit, container, place.InRow);
    edit->installEventFilter(this);
    // textEdited comes only from the user, never from the text the page fills in;
    // the validator has let through only what an integer edit takes.
    connect(edit, &QLineEdit::textEdited, this,
            [this, &item](const QString& text) { FPage.TextEdited(item, text.toStdString()); });
}

int TFormSettings::ContentWidth(const QWidget* container) const {
    if (container == nullptr || container == MainPanel) return FFrame.Page.Width;
    const QMargins& docked = container->property(RowPanelProperty).toBool() ? FControlMargins : FGroupBoxMargins;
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
            room -= size.width() + FControlMargins.left() + FControlMargins.right();
        }
        if (label == nullptr) continue;
        room -= FControlMargins.left() + FControlMargins.right();
        if (room <= 0 || label->sizeHint().width() <= room) continue;
        label->setWordWrap(true);
        const int needed = label->heightForWidth(room) + FControlMargins.top() + FControlMargins.bottom();
        if (needed > row->maximumHeight()) row->setFixedHeight(needed);
    }
}

void TFormSettings::LayOutPage() {
    FitRowCaptions();
    // Group boxes fit what they hold: their frame and caption plus each control with its margins.
    for (const auto& owned : ControlList) {
        auto* box = qobject_cast<QGroupBox*>(owned.get());
        if (box == nullptr) continue;
        const QMargins frame = box->contentsMargins();
        const int content = static_cast<TDockLayout*>(box->layout())->contentHeight();
        box->setFixedHeight(frame.top() + frame.bottom() + content + FScale.Px(2));
    }
}

void TFormSettings::ShowChecked(TSettingsItem& item, bool checked) {
    auto* box = static_cast<QCheckBox*>(item.FormSettingItems);
    box->setProperty(TagProperty, CheckBoxSetByProgram);
    box->setChecked(checked);
    box->setProperty(TagProperty, 0);
}

void TFormSettings::ShowChoice(TSettingsItem& item, int index) {
    static_cast<QComboBox*>(item.FormSettingItems)->setCurrentIndex(index);
}

void TFormSettings::ShowText(TSettingsItem& item, const std::string& text, int maxLen) {
    SetEditText(static_cast<QLineEdit*>(item.FormSettingItems), FromUtf8(text), maxLen);
}

void TFormSettings::SetEnabled(TSettingsItem& item, bool Enabled) {
    auto* control = static_cast<QWidget*>(item.FormSettingItems);
    if (control == nullptr) return;
    control->setEnabled(Enabled);
    if (qobject_cast<QGroupBox*>(control) == nullptr) return;
    for (QWidget* inner : control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        inner->setEnabled(Enabled);
        if (!inner->property(RowPanelProperty).toBool()) continue;
        for (QWidget* inRow : inner->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) inRow->setEnabled(Enabled);
    }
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
    // Only a value the user has typed is corrected; one loaded from the file stays as it is.
    if (edit->isModified()) FPage.IntegerEditLeft(item, edit->text().toStdString());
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
