#include "platform/qt/qt_tray_notice.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

namespace platform::qt {
namespace {

constexpr int kWidestText = 360;

class NoticeBox final : public QLabel {
public:
    NoticeBox() : QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint) {
        setPalette(QToolTip::palette());
        setAutoFillBackground(true);
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setMargin(6);
        setWordWrap(true);
        setTextFormat(Qt::RichText);
    }

protected:
    void mousePressEvent(QMouseEvent*) override { hide(); }
};

}  // namespace

TrayNotice::TrayNotice() = default;
TrayNotice::~TrayNotice() = default;

void TrayNotice::Show(const std::string& title, const std::string& text, const QPoint& anchor, int milliseconds) {
    if (!FBox) {
        FBox = std::make_unique<NoticeBox>();
        FTimer = std::make_unique<QTimer>();
        FTimer->setSingleShot(true);
        QObject::connect(FTimer.get(), &QTimer::timeout, FBox.get(), &QWidget::hide);
    }
    FBox->setText(QStringLiteral("<b>%1</b><br>%2")
                      .arg(QString::fromStdString(title).toHtmlEscaped(),
                           QString::fromStdString(text).toHtmlEscaped().replace(QLatin1Char('\n'), "<br>")));
    FBox->setMaximumWidth(kWidestText);
    FBox->adjustSize();
    QRect box(QPoint(anchor.x() - FBox->width() / 2, anchor.y()), FBox->size());
    if (const QScreen* screen = QGuiApplication::screenAt(anchor) ? QGuiApplication::screenAt(anchor)
                                                                   : QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        box.moveLeft(std::clamp(box.left(), area.left(), std::max(area.left(), area.right() + 1 - box.width())));
        box.moveTop(std::clamp(box.top(), area.top(), std::max(area.top(), area.bottom() + 1 - box.height())));
    }
    FBox->move(box.topLeft());
    FBox->show();
    FBox->raise();
    FTimer->start(milliseconds);
}

}  // namespace platform::qt
