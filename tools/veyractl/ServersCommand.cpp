// veyractl servers: the server list (serverList.ini in the working directory),
// read and written through the registry the client uses.
#include <algorithm>
#include <string>

#include "Commands.h"
#include "protocol/MessageTypes.h"
#include "model/ServerRegistry.h"

namespace {

using model::ServerRecord;
namespace Registry = model::ServerRegistry;

// The servers of the list; false (after the failure line, status in
// *status) when the file cannot be read: nothing may be saved over it then.
// Entries that are left out get a warning line each.
bool loadServers(CommandContext& context, std::vector<ServerRecord>* servers,
                 Registry::LoadReport* report, int* status) {
    *servers = Registry::load(Registry::kFileName, report);
    // The caller must stop on false: the list is then not the file's content, and both add and
    // remove write back the list they were handed.
    if (!report->readable) {
        *status = context.console.fail(report->error);
        return false;
    }
    for (const Registry::SkippedEntry& e : report->skipped)
        context.console.note(std::string(Registry::kFileName) + ": entry '" + e.name +
                             "' is left out: " + e.reason);
    return true;
}

// Skipped entries are missing from the loaded list, so add and remove ask here whether a name is
// taken by one of them. The result points into the report, so the report has to outlive it; null
// means no skipped entry has that name.
const Registry::SkippedEntry* findSkipped(const Registry::LoadReport& report,
                                          const std::string& name) {
    for (const Registry::SkippedEntry& e : report.skipped)
        if (e.name == name) return &e;
    return nullptr;
}

int listServers(CommandContext& context) {
    std::vector<ServerRecord> servers;
    Registry::LoadReport report;
    int status = 0;
    if (!loadServers(context, &servers, &report, &status)) return status;
    // One line per server with tab-separated name, host, port, user and auto or manual, for
    // instance "Gate", "dvr1", "5000", "admin", "auto". The password is left out. An empty list
    // gives empty output and still counts as success.
    std::string out;
    for (const ServerRecord& r : servers)
        out += r.name + "\t" + r.host + "\t" + std::to_string(r.port) + "\t" + r.userName + "\t" +
               (r.autoConnect ? "auto" : "manual") + "\n";
    if (!context.console.write(out)) return context.console.fail("Failed to write the output");
    return 0;
}

// The record is checked in full before the list is loaded, and the list is saved only after the
// name has proved to be new, so a refused server leaves the file as it was.
int addServer(CommandContext& context, const std::string& name) {
    const CommandLine& args = context.args;
    if (!args.has("host") || !args.has("user") || !args.has("password"))
        return context.console.usageError("'servers add' needs --host H --user U --password PW");
    std::string error;
    // The upper limit leaves room for the four ports after the base port that a recorder's further
    // connections use: 65531 + 4 = 65535, the highest port there is.
    const auto port = args.number("port", 1, 65531, protocol::kDefaultPort, &error);
    if (!port) return context.console.usageError(error);
    ServerRecord record;
    record.name = name;
    record.host = args.text("host");
    record.port = int(*port);
    record.userName = args.text("user");
    // With "--password -" this reads a line from standard input, so the length check below applies
    // to the password itself and not to the dash.
    record.password = passwordOption(args);
    record.autoConnect = args.has("auto");
    // The first problem found is the one reported: each later check runs only while this text is
    // still empty.
    std::string problem = Registry::validate(record);
    // A login carries at most 19 characters of each.
    if (problem.empty() && record.userName.size() > protocol::kLoginTextMax)
        problem = "The user name holds at most 19 characters.";
    if (problem.empty() && record.password.size() > protocol::kLoginTextMax)
        problem = "The password holds at most 19 characters.";
    if (!problem.empty()) return context.console.fail(problem);

    std::vector<ServerRecord> servers;
    Registry::LoadReport report;
    int status = 0;
    if (!loadServers(context, &servers, &report, &status)) return status;
    for (const ServerRecord& r : servers)
        if (r.name == name) return context.console.fail("Server '" + name + "' already exists.");
    // A skipped entry is not in the list searched above, yet it holds its name in the file, so it
    // blocks the name as well.
    if (findSkipped(report, name))
        return context.console.fail("Server '" + name + "' already exists.");
    servers.push_back(record);
    if (!Registry::save(Registry::kFileName, servers, &error)) return context.console.fail(error);
    return 0;
}

int removeServer(CommandContext& context, const std::string& name) {
    std::vector<ServerRecord> servers;
    Registry::LoadReport report;
    int status = 0;
    if (!loadServers(context, &servers, &report, &status)) return status;
    // This comes before the search of the usable servers, so the user learns why the entry cannot
    // be used instead of reading that no such server exists.
    if (const Registry::SkippedEntry* e = findSkipped(report, name))
        return context.console.fail("Entry '" + name + "' of " + Registry::kFileName +
                                    " is not a usable server (" + e->reason +
                                    "); edit the file to remove it.");
    auto it = std::find_if(servers.begin(), servers.end(),
                           [&](const ServerRecord& r) { return r.name == name; });
    if (it == servers.end())
        return context.console.fail("No server named '" + name + "' in " + Registry::kFileName);
    servers.erase(it);
    std::string error;
    // The whole remaining list is saved, not just the change.
    if (!Registry::save(Registry::kFileName, servers, &error)) return context.console.fail(error);
    return 0;
}

}  // namespace

int runServers(CommandContext& context) {
    // One or two words are let through, so words[0] exists from here on. Whether the second word
    // fits depends on the action and is checked below.
    if (int status = checkArguments(context, {"auto"}, 1, 2)) return status;
    if (context.args.has("server") || context.args.has("timeout"))
        return context.console.usageError("'servers' takes no --server or --timeout");
    const auto& words = context.args.words();
    const std::string& action = words[0];
    const bool takesName = action == "add" || action == "remove";
    if (action != "list" && !takesName)
        return context.console.usageError("'servers' takes list, add or remove");
    // The word count is 1 or 2 here, so a single comparison catches both mistakes: "add" alone
    // gives true against false, "list Gate" gives false against true.
    if (takesName != (words.size() == 2))
        return context.console.usageError(takesName ? "'servers " + action + "' needs a NAME"
                                                    : "'servers list' takes no NAME");
    // Only add reads these options, so list and remove refuse them instead of ignoring them
    // silently.
    if (action != "add") {
        for (const char* option : {"host", "port", "user", "password", "auto"})
            if (context.args.has(option))
                return context.console.usageError("'servers " + action + "' takes no --" + option);
    }
    if (action == "list") return listServers(context);
    if (action == "add") return addServer(context, words[1]);
    return removeServer(context, words[1]);
}
