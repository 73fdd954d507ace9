#pragma once

#include <optional>

namespace model {

// Which server commands are enabled for the selected server entry.
struct CommandEnabling {
    bool connect = true;
    bool modify = true;
    bool remove = true;
    bool disconnect = false;
    bool setup = false;
    bool search = false;
    bool upgrade = false;
    bool connectAll = true;
    bool add = true;
    bool scan = true;
    bool backup = true;

    bool operator==(const CommandEnabling&) const = default;

    // What the rules make of an entry's state.
    struct EntryState {
        bool hasCommandConnection = false;
        bool loggedIn = false;
        bool connecting = false;
        bool upgrading = false;  // its address is being upgraded
        int modelCode = 0;
    };

    // The enabling for the selected entry; with none selected the commands
    // that need an entry keep their `previous` state.
    static CommandEnabling evaluate(const std::optional<EntryState>& selected,
                                    bool connectAllRunning, const CommandEnabling& previous);
    // What is offered: while a Connect All runs the whole server list is
    // disabled (its pane, toolbar and the Server menu), else the enabling.
    CommandEnabling offered(bool connectAllRunning) const;
};

}  // namespace model
