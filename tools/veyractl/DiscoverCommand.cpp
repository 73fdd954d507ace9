// veyractl discover: asks the recorders on the network to describe themselves.
#include <arpa/inet.h>

#include <mutex>
#include <set>
#include <string>

#include "Commands.h"
#include "events/EventText.h"
#include "foundation/Settings.h"
#include "protocol/ServerSearchSocket.h"

namespace {

// Prints each answer once, as it arrives.
class AnswerPrinter : public ServerSearchSocket {
  public:
    explicit AnswerPrinter(Console& console) : console_(console) {}
    // The worker thread calls onAnswer, which uses this class's members, so it must have ended
    // before they are destroyed; the base destructor would run too late for that.
    ~AnswerPrinter() override {
        stop();
        wait();
    }

  protected:
    // Worker thread.
    void onAnswer(const Answer& answer) override {
        // A placeholder keeps the column in place when the model name is empty.
        const std::string model = answer.modelName.empty() ? "Unknown" : answer.modelName;
        const std::string row = answer.address + " " + std::to_string(answer.info.port) + " " +
                                events::singleLine(answer.info.name) + " " + model + " " +
                                events::singleLine(answer.info.firmware);
        std::lock_guard<std::mutex> guard(lock_);
        // The whole row is the key, so a recorder that answers again with a changed name or
        // version is printed a second time.
        if (!printed_.insert(row).second) return;
        console_.line(row);
    }

  private:
    Console& console_;
    std::mutex lock_;
    std::set<std::string> printed_;  // guarded by lock_
};

bool isLoopback(const in_addr& address) {
    return (ntohl(address.s_addr) >> 24) == 127;
}

}  // namespace

int runDiscover(CommandContext& context) {
    if (int status = checkArguments(context, {"seconds", "broadcast", "port"}, 0, 0)) return status;
    // These are global options, which checkArguments accepts for every sub-command, so they have
    // to be refused here.
    for (const char* option : {"host", "server", "user", "password"})
        if (context.args.has(option))
            return context.console.usageError(std::string("'discover' takes no --") + option);
    std::string error;
    const auto seconds = context.args.seconds("seconds", 600, 2, &error);
    if (!seconds) return context.console.usageError(error);
    const auto port = context.args.number("port", 1, 65535, protocol::kDiscoveryPort, &error);
    if (!port) return context.console.usageError(error);
    const std::string broadcast = context.args.text("broadcast", Zu::Settings::broadcastAddress());
    in_addr address{};
    // inet_pton returns 1 only for a valid dotted address, so host names are refused too.
    if (inet_pton(AF_INET, broadcast.c_str(), &address) != 1)
        return context.console.usageError("--broadcast needs a dotted IPv4 address");
    int status = 0;
    // The listening time is added to the default limit: 2 seconds give 32, so the limit normally
    // does not cut the listening short.
    auto deadline = makeDeadline(context, *seconds, false, &status);
    if (!deadline) return status;

    // Answers to a loopback request come back on loopback; answers from the
    // network need the wildcard address.
    AnswerPrinter finder(context.console);
    if (finder.open(isLoopback(address) ? "127.0.0.1" : "0.0.0.0") != 0)
        return context.console.fail("Network error");
    if (finder.scan(broadcast, int(*port)) < 0) return context.console.fail("Network error");
    // Started after the request went out, so the setup does not shorten the listening time.
    const Deadline listening(*seconds);
    while (!listening.expired() && !deadline->expired() && !Deadline::interrupted())
        listening.sleepMs(20);
    // Ends the worker before the result is judged, so no row is printed after this point. On the
    // early returns above, the destructor does this.
    finder.stop();
    finder.wait();
    // Running out of time is a failure only if it cut the listening short, as with --timeout 1
    // --seconds 5. Ctrl-C before the limit ends with status 0.
    if (deadline->expired() && !listening.expired()) {
        char text[128];
        snprintf(text, sizeof text, "Timed out after %g seconds", deadline->seconds());
        return context.console.fail(text);
    }
    return 0;
}
