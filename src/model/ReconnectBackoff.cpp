/*
 * Doubles a base delay per attempt up to a limit, then takes a random share off it.
 */
#include "model/ReconnectBackoff.h"

#include <algorithm>
#include <random>

namespace model {

ReconnectBackoff::ReconnectBackoff(std::function<double()> random) : random_(std::move(random)) {
    if (!random_) {
        random_ = [engine = std::minstd_rand(std::random_device{}())]() mutable {
            return std::uniform_real_distribution<double>(0.0, 1.0)(engine);
        };
    }
}

int ReconnectBackoff::nextDelayMs() {
    int64_t base = kFirstMs;
    // Doubling stops once the limit is reached, so base cannot overflow after many attempts: 16000
    // becomes 32000, cut to 30000 below.
    for (int i = 0; i < attempts_ && base < kLimitMs; ++i) base *= 2;
    base = std::min<int64_t>(base, kLimitMs);
    ++attempts_;
    // The clamp keeps the share below a quarter even if random_ strays out of range: a base of
    // 1000 gives 750 to 1000.
    const double jitter = std::clamp(random_(), 0.0, 0.999999) * 0.25;
    return static_cast<int>(static_cast<double>(base) * (1.0 - jitter));
}

}  // namespace model
