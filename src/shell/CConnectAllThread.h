#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "foundation/Thread.h"

// The "Connect All" worker. It only paces: for each entry id of the list it
// was given (the server list in its order, taken on the user-interface
// thread when the run started) it posts one "connect this entry" call, then
// waits a second; at the end it posts "done". Every entry operation runs on
// the user-interface thread, which receives the posts. `stop` wakes the
// pause at once.
class CConnectAllThread : public Zu::Thread {
  public:
    // Called on this worker's thread; the owner turns them into queued calls.
    using Post = std::function<void(int entryId)>;
    using Done = std::function<void()>;

    CConnectAllThread(Post post, Done done, int pauseMs = 1000);
    ~CConnectAllThread() override;

    // User-interface thread, before start.
    void setEntries(std::vector<int> ids) { ids_ = std::move(ids); }
    void stop() override;

  protected:
    void run() override;

  private:
    Post post_;
    Done done_;
    const int pauseMs_;
    std::vector<int> ids_;  // set before start, read by the worker
    std::mutex lock_;
    std::condition_variable wake_;
};
