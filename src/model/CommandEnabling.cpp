#include "model/CommandEnabling.h"

namespace model {

CommandEnabling CommandEnabling::evaluate(const std::optional<EntryState>& selected,
                                          bool connectAllRunning,
                                          const CommandEnabling& previous) {
    CommandEnabling e = previous;
    e.connectAll = !connectAllRunning;
    e.add = e.scan = e.backup = true;
    if (!selected) return e;
    const EntryState& s = *selected;
    const bool idle = !s.hasCommandConnection || (!s.loggedIn && !s.connecting);
    e.connect = e.modify = e.remove = idle;
    e.disconnect = s.hasCommandConnection && (s.loggedIn || s.connecting) && !s.upgrading;
    e.setup = e.search = s.loggedIn && !s.connecting && !s.upgrading;
    e.upgrade = s.loggedIn && !s.connecting && s.modelCode != 1 && s.modelCode != 2 &&
                s.modelCode != 3;
    return e;
}

CommandEnabling CommandEnabling::offered(bool connectAllRunning) const {
    if (!connectAllRunning) return *this;
    CommandEnabling none;
    none.connect = none.modify = none.remove = none.disconnect = none.setup = none.search = false;
    none.upgrade = none.connectAll = none.add = none.scan = none.backup = false;
    return none;
}

}  // namespace model
