#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "foundation/Thread.h"
#include "foundation/UdpSocket.h"
#include "protocol/MessageTypes.h"
#include "protocol/Messages.h"

// Finding recorders on the local network: a 2-byte request (type 1) sent to a
// broadcast address at UDP port 5100; every recorder answers with its 44-byte
// server description. The worker thread lists each answer as it arrives, in
// arrival order, one row per datagram (a recorder that answers twice is listed
// twice). Each answer is read into a zeroed buffer, so a short answer shows
// zeros, never bytes of an earlier one.
class ServerSearchSocket : public Zu::Thread {
  public:
    struct Answer {
        std::string address;  // the sender, dotted
        int senderPort = 0;
        size_t bytes = 0;  // how much of the 44-byte description arrived
        protocol::ServerInfo info;
        std::string modelName;  // empty for an unknown model code
    };

    ServerSearchSocket();
    ~ServerSearchSocket() override;

    // Binds the socket to `localAddress` (port 0) and starts the worker.
    // Programs bind the wildcard address "0.0.0.0" to hear answers from the
    // network; tests bind a loopback address. 0, or -1 on failure.
    int open(const std::string& localAddress);
    // Sends the request to `broadcastAddress` (the setting
    // Zu::Settings::broadcastAddress() in the program) at `port`. On success
    // the list is emptied first; on failure ("Network error") it keeps its
    // rows. Bytes sent, or -1. Any thread.
    int scan(const std::string& broadcastAddress, int port = protocol::kDiscoveryPort);
    // The answers so far. Any thread.
    std::vector<Answer> answers() const;
    // Ends the worker within one poll interval; follow with wait(). Any thread.
    void stop() override;

    int localPort() const { return socket_.localPort(); }

  protected:
    void run() override;
    // Each answer, after it was listed. Worker thread.
    virtual void onAnswer(const Answer&) {}

  private:
    static constexpr int kPollMs = 100;

    Zu::UdpSocket socket_;
    mutable std::mutex listLock_;
    std::vector<Answer> answers_;  // guarded by listLock_
};
