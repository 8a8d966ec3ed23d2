#include "host/pixel_budget.h"

bool TPixelBudget::Acquire(uint64_t pixels, std::chrono::steady_clock::time_point deadline) {
    if (pixels > Total_) return false;
    std::unique_lock lock(Mutex_);
    if (!Freed_.wait_until(lock, deadline, [&] { return Free_ >= pixels; })) return false;
    Free_ -= pixels;
    return true;
}

void TPixelBudget::Release(uint64_t pixels) {
    {
        std::lock_guard lock(Mutex_);
        Free_ += pixels;
    }
    Freed_.notify_all();
}
