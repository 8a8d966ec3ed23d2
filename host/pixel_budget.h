#pragma once
// The pixels the host may hold in decoded pictures at one time, shared by
// every upload in flight: a small file that declares a huge picture costs
// its declared size from this budget before it is decoded, so several of
// them at once wait for each other instead of adding up.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class TPixelBudget {
public:
    explicit TPixelBudget(uint64_t pixels) : Total_(pixels), Free_(pixels) {}
    TPixelBudget(const TPixelBudget&) = delete;
    TPixelBudget& operator=(const TPixelBudget&) = delete;

    uint64_t Total() const { return Total_; }

    // Takes pixels from the budget, waiting until they are free. False when
    // they were not free by the deadline or exceed the whole budget.
    bool Acquire(uint64_t pixels, std::chrono::steady_clock::time_point deadline);
    void Release(uint64_t pixels);

private:
    const uint64_t Total_;
    uint64_t Free_;
    std::mutex Mutex_;
    std::condition_variable Freed_;
};

// Pixels held from a budget for the lifetime of the ticket.
class TPixelTicket {
public:
    TPixelTicket(TPixelBudget& budget, uint64_t pixels, std::chrono::steady_clock::time_point deadline)
        : Budget_(budget), Pixels_(pixels), Held_(budget.Acquire(pixels, deadline)) {}
    ~TPixelTicket() {
        if (Held_) Budget_.Release(Pixels_);
    }
    TPixelTicket(const TPixelTicket&) = delete;
    TPixelTicket& operator=(const TPixelTicket&) = delete;
    bool Held() const { return Held_; }

private:
    TPixelBudget& Budget_;
    uint64_t Pixels_;
    bool Held_;
};
