/*
 * Holds the selected server's output and input states and decides which reports and clicks may
 * change them. selectServer() sets the counts that the index checks of the other methods rely on,
 * then asks for the states, which come back through setOutputState() and setInputState().
 */
#include "events/AlarmPaneModel.h"

#include <algorithm>
#include <utility>

namespace events {

AlarmPaneModel::AlarmPaneModel(SendOutput send, RequestStates request)
    : send_(std::move(send)), request_(std::move(request)) {}

void AlarmPaneModel::resetStates() {
    outputOn_.fill(false);
    inputOn_.fill(false);
}

void AlarmPaneModel::selectServer(const std::string& server, bool hasCommand, int outputs,
                                  int inputs) {
    // Selecting the same server again keeps its states, so they do not drop to off while new
    // reports are awaited.
    if (!hasServer_ || server != server_) resetStates();
    server_ = server;
    hasServer_ = true;
    // A count of 6 outputs becomes 4 and -1 becomes 0, which keeps accepted indexes inside the
    // arrays.
    outputs_ = hasCommand ? std::clamp(outputs, 0, kOutputs) : 0;
    inputs_ = hasCommand ? std::clamp(inputs, 0, kInputs) : 0;
    if (hasCommand && request_) request_(server_);
}

void AlarmPaneModel::clearSelection() {
    server_.clear();
    hasServer_ = false;
    outputs_ = inputs_ = 0;
    resetStates();
}

bool AlarmPaneModel::setOutputState(const std::string& server, int index, bool on) {
    if (!hasServer_ || server != server_ || index < 0 || index >= outputs_) return false;
    outputOn_[size_t(index)] = on;
    return true;
}

bool AlarmPaneModel::setInputState(const std::string& server, int index, bool active) {
    if (!hasServer_ || server != server_ || index < 0 || index >= inputs_) return false;
    inputOn_[size_t(index)] = active;
    return true;
}

bool AlarmPaneModel::clickOutput(int index) {
    if (!hasServer_ || index < 0 || index >= outputs_) return false;
    const bool on = !outputOn_[size_t(index)];
    outputOn_[size_t(index)] = on;
    // An empty send_ counts as a failed send, so the toggle is undone.
    if (send_ && send_(server_, index, on)) return true;
    outputOn_[size_t(index)] = !on;
    return false;
}

}  // namespace events
