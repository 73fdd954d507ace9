/*
 * Ties a recorder's record, listener and session together, hands out the connection settings and
 * answers visibility questions from the command connection's configuration.
 */
#include "model/ServerEntry.h"

#include "config/Config.h"
#include "protocol/SocketClient.h"

namespace model {

ServerEntry::ServerEntry(int id, ServerRecord record,
                         std::unique_ptr<ServerSession::Listener> listener)
    : id_(id),
      record_(std::move(record)),
      listener_(std::move(listener)),
      session_(std::make_unique<ServerSession>(*listener_)) {}

// Members are destroyed after this body, so listener_ still exists for hooks called during the
// disconnect.
ServerEntry::~ServerEntry() { session_->disconnectAll(); }

ServerSession::Settings ServerEntry::settings() const {
    ServerSession::Settings s;
    s.name = record_.name;
    s.host = record_.host;
    s.port = record_.port;
    s.userName = record_.userName;
    s.password = record_.password;
    return s;
}

bool ServerEntry::isChannelHidden(int channel) const {
    const SocketClient* command = session_->command();
    if (!command) return false;
    return command->configuration().users.isChannelHidden(record_.userName, channel);
}

}  // namespace model
