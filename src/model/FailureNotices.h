#pragma once

#include <set>
#include <string>

namespace model {

// Which failures the user has been told of: a file that cannot be used is
// told once, not at every reconnect that tries it again, and told again only
// after it worked in between. Keys are what failed (a path).
class FailureNotices {
  public:
    // The key failed: true when the user is to be told now.
    bool failed(const std::string& key) { return told_.insert(key).second; }
    // The key worked: a later failure is told again.
    void succeeded(const std::string& key) { told_.erase(key); }

  private:
    std::set<std::string> told_;
};

}  // namespace model
