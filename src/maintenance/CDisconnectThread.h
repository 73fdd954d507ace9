#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/Thread.h"

namespace maintenance {

// The post-upgrade disconnect worker: it paces the disconnection of the
// recorders that were upgraded without an open dialog. It does not touch the
// server entries itself: for each host it calls `post`, which hands the work
// (disconnect every logged-in entry with that address) to the user-interface
// thread; then it empties its hosts, pauses (2 seconds) and ends when no new
// host came meanwhile.
class CDisconnectThread : public Zu::Thread {
  public:
    // Called on the worker's thread; must only queue work, never block on the
    // user-interface thread.
    using Post = std::function<void(const std::string& host)>;

    explicit CDisconnectThread(Post post, int pauseMs = 2000);
    ~CDisconnectThread() override;

    // Stops and waits a running worker, adds the host and starts it again.
    // The user-interface thread.
    void addHost(const std::string& host);
    // Raises the stop flag and ends the pause. Any thread.
    void stop() override;

    // Hosts still to be handed on; any thread.
    std::vector<std::string> hosts() const;

  protected:
    void run() override;  // the worker's thread

  private:
    const Post post_;
    const int pauseMs_;
    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::vector<std::string> hosts_;  // guarded by lock_
    bool stopping_ = false;           // guarded by lock_
};

}  // namespace maintenance
