/*
 * Qt layout that docks children to the top, left, right or the remaining client area, keeping
 * insertion order. setGeometry stacks top entries downward, then carves left and right entries
 * from the band below in order, then hands the rest to the first client entry. sizeHint and
 * contentHeight measure the same arrangement. Entries whose items are empty are skipped
 * everywhere.
 */
#include "settings/dialog/dock_layout.h"

#include <QWidget>
#include <algorithm>

TDockLayout::TDockLayout(QWidget* parent) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

TDockLayout::~TDockLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void TDockLayout::addDocked(QWidget* widget, TDock dock, const QMargins& margins) {
    addChildWidget(widget);
    auto* item = new QWidgetItem(widget);
    // Controls at the side of a row stand in its vertical middle.
    if (dock == TDock::Left || dock == TDock::Right) item->setAlignment(Qt::AlignVCenter);
    FEntries.push_back({item, dock, margins});
    invalidate();
}

// Items added through the generic QLayout call dock at the top with no margins.
void TDockLayout::addItem(QLayoutItem* item) { FEntries.push_back({item, TDock::Top, QMargins()}); }

QLayoutItem* TDockLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? FEntries[static_cast<size_t>(index)].Item : nullptr;
}

QLayoutItem* TDockLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = FEntries[static_cast<size_t>(index)].Item;
    FEntries.erase(FEntries.begin() + index);
    return item;
}

int TDockLayout::count() const { return static_cast<int>(FEntries.size()); }

int TDockLayout::contentHeight() const {
    int height = 0;
    int rowHeight = 0;  // side- and client-docked widgets share one band
    for (const TEntry& e : FEntries) {
        if (e.Item->isEmpty()) continue;
        // Top entries add their heights; side and client entries share one row, so only the
        // tallest counts.
        const int h = e.Item->sizeHint().height() + e.Margins.top() + e.Margins.bottom();
        if (e.Dock == TDock::Top) {
            height += h;
        } else {
            rowHeight = std::max(rowHeight, h);
        }
    }
    return height + rowHeight;
}

QSize TDockLayout::sizeHint() const {
    int width = 0;
    int sideWidth = 0;
    for (const TEntry& e : FEntries) {
        if (e.Item->isEmpty()) continue;
        const int w = e.Item->sizeHint().width() + e.Margins.left() + e.Margins.right();
        if (e.Dock == TDock::Top) {
            width = std::max(width, w);
        } else {
            // Side and client entries stand next to each other, so their widths add; the hint is
            // the wider of that sum and the widest top entry.
            sideWidth += w;
        }
    }
    const QMargins m = contentsMargins();
    return {std::max(width, sideWidth) + m.left() + m.right(), contentHeight() + m.top() + m.bottom()};
}

// A zero minimum lets the parent shrink the layout below its hint.
QSize TDockLayout::minimumSize() const { return {0, 0}; }

void TDockLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    QRect free = rect.marginsRemoved(contentsMargins());
    const TEntry* client = nullptr;
    // Docking order: the top band first, then the sides, then the client area.
    for (const TEntry& e : FEntries) {
        if (e.Item->isEmpty() || e.Dock != TDock::Top) continue;
        const int h = e.Item->sizeHint().height();
        e.Item->setGeometry(QRect(free.left() + e.Margins.left(), free.top() + e.Margins.top(),
                                  std::max(0, free.width() - e.Margins.left() - e.Margins.right()), h));
        free.setTop(free.top() + e.Margins.top() + h + e.Margins.bottom());
    }
    for (const TEntry& e : FEntries) {
        if (e.Item->isEmpty()) continue;
        if (e.Dock == TDock::Client) {
            // Only the first client entry is placed; later ones are not given a geometry.
            if (client == nullptr) client = &e;
            continue;
        }
        if (e.Dock == TDock::Top) continue;
        const int w = e.Item->sizeHint().width();
        const int h = std::max(0, free.height() - e.Margins.top() - e.Margins.bottom());
        const int top = free.top() + e.Margins.top();
        if (e.Dock == TDock::Left) {
            e.Item->setGeometry(QRect(free.left() + e.Margins.left(), top, w, h));
            free.setLeft(free.left() + e.Margins.left() + w + e.Margins.right());
        } else {
            // QRect::right() is left + width - 1, hence the + 1: a 100-wide free area at x 0 docks
            // a 30-wide item at 70 when there are no margins.
            e.Item->setGeometry(QRect(free.right() + 1 - e.Margins.right() - w, top, w, h));
            free.setRight(free.right() - e.Margins.right() - w - e.Margins.left());
        }
    }
    if (client != nullptr) {
        client->Item->setGeometry(free.marginsRemoved(client->Margins));
    }
}
