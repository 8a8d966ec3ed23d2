// The three application windows: building, showing and placing them.
#include "app/main_form.h"

void TFMain::BuildWindow(std::unique_ptr<TPopupWnd>& /*Window*/, bool /*ShowIt*/) {}
void TFMain::ShowPopup(TPopupWnd* /*W*/) {}
void TFMain::HideAllWindows() {}
bool TFMain::AnyWindowVisible() const { return false; }
void TFMain::ApplyPlacement(TPopupWnd& /*W*/) {}
