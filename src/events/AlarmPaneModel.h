#pragma once

#include <array>
#include <functional>
#include <string>

namespace events {

// The alarm output pane without its window: the alarm outputs (relays, at
// most 4) and inputs (sensors, at most 16) of the server selected in the
// server list, with their states.
//
// States belong to the selected server: they are reset when another server is
// selected, and a state report of any other server is ignored, so a click
// made before the new server's states have arrived can never toggle what
// another server reported. A click toggles the output at once and sends the
// request; when the request cannot be written the toggle is undone.
//
// Servers are named by the owner's id for a server entry (any text that stays
// the same while the entry lives).
//
// The user-interface thread only.
class AlarmPaneModel {
  public:
    static constexpr int kOutputs = 4;
    static constexpr int kInputs = 16;

    // Sends the alarm output request (type 121) on that server's command
    // connection; true when written.
    using SendOutput = std::function<bool(const std::string& server, int index, bool on)>;
    // Asks that server for its relay and sensor states (types 119 and 123).
    using RequestStates = std::function<void(const std::string& server)>;

    AlarmPaneModel(SendOutput send, RequestStates request);

    // The server selected in the server list (also when the pane is first
    // shown, and again when the selected server's configuration arrived).
    // Without a command connection nothing is shown. Otherwise the first
    // `outputs` outputs (at most 4) and `inputs` inputs (at most 16) are
    // shown and their states are asked for. Another server than before starts
    // with every state off.
    void selectServer(const std::string& server, bool hasCommand, int outputs, int inputs);
    // No server selected: nothing shown, states reset.
    void clearSelection();

    // State reports (types 120 and 124 on either connection). True when the
    // state was taken: the server is the selected one and the index is shown.
    bool setOutputState(const std::string& server, int index, bool on);
    bool setInputState(const std::string& server, int index, bool active);

    // The user clicked output `index`: toggles it and sends the new state.
    // False when nothing was sent (no such output, or the send failed and the
    // toggle was undone).
    bool clickOutput(int index);

    const std::string& server() const { return server_; }
    bool hasServer() const { return hasServer_; }
    int outputCount() const { return outputs_; }
    int inputCount() const { return inputs_; }
    bool output(int index) const { return index >= 0 && index < kOutputs && outputOn_[index]; }
    bool input(int index) const { return index >= 0 && index < kInputs && inputOn_[index]; }

  private:
    void resetStates();

    SendOutput send_;
    RequestStates request_;
    std::string server_;
    bool hasServer_ = false;
    int outputs_ = 0;
    int inputs_ = 0;
    std::array<bool, kOutputs> outputOn_{};
    std::array<bool, kInputs> inputOn_{};
};

}  // namespace events
