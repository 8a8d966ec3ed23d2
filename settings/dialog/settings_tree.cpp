#include "settings/dialog/settings_tree.h"

#include <QMouseEvent>
#include <QTreeWidgetItemIterator>

TSettingsTree::TSettingsTree(QWidget* parent) : QTreeWidget(parent) {}

int TSettingsTree::NodePosition(const QTreeWidgetItem* node) const {
    int position = 0;
    for (QTreeWidgetItemIterator it(const_cast<TSettingsTree*>(this)); *it != nullptr; ++it, ++position) {
        if (*it == node) return position;
    }
    return -1;
}

QTreeWidgetItem* TSettingsTree::NodeAt(int position) const {
    if (position < 0) return nullptr;
    QTreeWidgetItemIterator it(const_cast<TSettingsTree*>(this));
    for (int i = 0; *it != nullptr && i < position; ++i) ++it;
    return *it;
}

QModelIndex TSettingsTree::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    QModelIndex target = QTreeWidget::moveCursor(action, modifiers);
    if (action == MoveLeft || action == MoveRight) {
        // Left would climb to the group heading; there is nothing to open or close.
        return target.isValid() && target.parent().isValid() ? target : currentIndex();
    }
    const bool upwards = action == MoveUp || action == MovePageUp || action == MovePrevious;
    // Step past group headings to the nearest page in the direction of travel;
    // with none there, stay where we are.
    while (target.isValid() && !target.parent().isValid()) {
        target = upwards ? indexAbove(target) : indexBelow(target);
    }
    return target.isValid() ? target : currentIndex();
}

QItemSelectionModel::SelectionFlags TSettingsTree::selectionCommand(const QModelIndex& index,
                                                                   const QEvent* event) const {
    if (index.isValid() && !index.parent().isValid()) return QItemSelectionModel::NoUpdate;
    return QTreeWidget::selectionCommand(index, event);
}

void TSettingsTree::mousePressEvent(QMouseEvent* event) {
    // A click on a group heading leaves the chosen page (and the cursor) where they are.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && !index.parent().isValid()) {
        event->accept();
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

void TSettingsTree::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && !index.parent().isValid()) {
        event->accept();
        return;
    }
    QTreeWidget::mouseDoubleClickEvent(event);
}
