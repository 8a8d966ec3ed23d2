#pragma once
// A layout that docks its widgets to the edges of their container, in the
// order in which they were added: top-docked widgets stack downwards at the
// full width, left- and right-docked ones sit at those edges of what is left,
// and a client-docked widget fills the rest. Each widget keeps its margins
// free around it. Top-docked widgets keep their own height (their size hint,
// or a fixed height), side-docked ones their width.
#include <QLayout>
#include <QMargins>
#include <vector>

enum class TDock { Top, Left, Right, Client };

class TDockLayout : public QLayout {
public:
    explicit TDockLayout(QWidget* parent);
    ~TDockLayout() override;

    void addDocked(QWidget* widget, TDock dock, const QMargins& margins);

    // The height the docked widgets take from top to bottom, margins included.
    int contentHeight() const;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    struct TEntry {
        QLayoutItem* Item;
        TDock Dock;
        QMargins Margins;
    };
    std::vector<TEntry> FEntries;
};
