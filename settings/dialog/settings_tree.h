#pragma once
// The dialog's tree of groups and pages. Group nodes are headings only: the
// keyboard steps over them from page to page, and they cannot be selected.
#include <QTreeWidget>

class TSettingsTree : public QTreeWidget {
public:
    explicit TSettingsTree(QWidget* parent);

    static bool IsGroup(const QTreeWidgetItem* node) { return node != nullptr && node->parent() == nullptr; }
    // Position of a node counted over all nodes in tree order, from 0; -1 if absent.
    int NodePosition(const QTreeWidgetItem* node) const;
    QTreeWidgetItem* NodeAt(int position) const;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index, const QEvent* event) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
