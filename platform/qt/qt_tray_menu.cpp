#include "platform/qt/qt_tray_menu.h"

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPixmap>

#include <optional>

#include "platform/codecs/png_codec.h"
#include "resources/resources.h"

namespace platform::qt {

QPixmap ResourcePixmap(const std::string& name) {
    const std::optional<Image> image = codecs::DecodePng(FindResource(name));
    if (!image) return {};
    const QImage view(reinterpret_cast<const uchar*>(image->pixels.data()), image->width, image->height,
                      image->width * 4, QImage::Format_ARGB32);
    return QPixmap::fromImage(view.copy());
}

TrayMenu::TrayMenu() = default;
TrayMenu::~TrayMenu() = default;

void TrayMenu::SetItems(std::vector<TrayMenuItem> items) {
    FItems = std::move(items);
    if (FMenu) Fill();
}

QMenu& TrayMenu::Menu() {
    if (!FMenu) {
        FMenu = std::make_unique<QMenu>();
        Fill();
    }
    return *FMenu;
}

void TrayMenu::PopupAt(int x, int y) { Menu().popup(QPoint(x, y)); }

void TrayMenu::Fill() {
    FMenu->clear();
    for (const TrayMenuItem& item : FItems) {
        if (item.caption == "-") {
            FMenu->addSeparator();
            continue;
        }
        QAction* action = FMenu->addAction(QString::fromStdString(item.caption));
        if (!item.imageResource.empty()) action->setIcon(QIcon(ResourcePixmap(item.imageResource)));
        QObject::connect(action, &QAction::triggered, [fn = item.onClick] {
            if (fn) fn();
        });
    }
}

}  // namespace platform::qt
