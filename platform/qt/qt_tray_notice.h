#pragma once
// A notice beside the tray icon for a tray that shows none of its own: a
// box in the colours of tool tips with a bold title over the text, closed
// by a click or after a time. The box is made when first shown.
#include <memory>
#include <string>

class QLabel;
class QPoint;
class QTimer;

namespace platform::qt {

class TrayNotice {
public:
    TrayNotice();
    ~TrayNotice();
    TrayNotice(const TrayNotice&) = delete;
    TrayNotice& operator=(const TrayNotice&) = delete;

    // Shows the notice with its top centre at anchor (kept on the screen).
    void Show(const std::string& title, const std::string& text, const QPoint& anchor, int milliseconds);

private:
    std::unique_ptr<QLabel> FBox;
    std::unique_ptr<QTimer> FTimer;
};

}  // namespace platform::qt
