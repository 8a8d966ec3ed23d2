// Screenshot flow: from a request to the overlay, and the overlay's end.
#include "app/main_form.h"

void TFMain::StartScreenshot(TScrShotOptions /*Options*/, bool /*FromTimer*/) {
    // Filled in by the capture work.
}

void TFMain::TimerScrShotTimer() {}

void TFMain::OverlayFinished(int32_t /*w*/, int32_t /*h*/) {}
