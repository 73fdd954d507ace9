#pragma once

#include <mutex>

namespace Zu {

// The one scope guard by which every lock of the program is taken. It enters the
// lock on construction and leaves it on destruction. Works with std::mutex and
// std::recursive_mutex (the decode lock and the reply lock re-enter).
template <class Mutex>
class ScopedLock {
  public:
    explicit ScopedLock(Mutex& m) : m_(m) { m_.lock(); }
    ~ScopedLock() { m_.unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

  private:
    Mutex& m_;
};

}  // namespace Zu
