#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "dvrsim/Archive.h"
#include "dvrsim/ArchiveMedia.h"
#include "dvrsim/Scenario.h"

namespace dvrsim {

class Link;

// The search side of one command connection: the calendar (41 -> 42), the
// minute maps (43 -> one 44 per camera), the search start (45 -> 46), the
// search data (47 -> one 48 per camera), stop (49 -> 50) and speed
// (51 -> 52), answered from the archive of the scenario.
//
// A search runs from its start position in its direction; each camera keeps
// its own place. A data request gives each camera (or the one it names) the
// GOP of its next recorded second in the request's direction (status 0), or
// status 1 when the camera has nothing more; when no camera has anything
// more (a request for one camera included), one status 22 ("No Data")
// instead. A data request without a running search gets status 20, or 22
// when the last start found nothing. The fast
// kinds send thinner GOPs: kind 4 the first third of each second's frames,
// kind 5 the key frame alone. The connection's thread only.
class SearchService {
  public:
    SearchService(const Scenario& scenario, int model, int cameras);

    // One request of type 41, 43, 45, 47, 49 or 51 (whole, header included).
    // False when the connection is to end.
    bool handle(const std::vector<uint8_t>& m, Link& link);

  private:
    bool start(const std::vector<uint8_t>& m, Link& link);
    bool data(const std::vector<uint8_t>& m, Link& link);
    int framesFor(int kind) const;

    const int cameras_;
    Archive archive_;
    ArchiveMedia media_;
    bool running_ = false;       // a search was accepted and not stopped
    bool foundNothing_ = false;  // the last start found nothing
    int kind_ = 0;
    std::array<int64_t, kChannels> place_{};  // per camera, the next second to look at
};

}  // namespace dvrsim
