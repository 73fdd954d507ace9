/*
 * Reads the command line left to right into a local Options that starts from the struct's
 * defaults. The caller's copy is written only when the last argument has passed, so Help and Error
 * leave it as it was. A value may follow its option as the next argument or after an equals sign,
 * and two small lambdas hide that difference from the chain of options. A repeated option
 * overwrites its earlier value, except --user, which adds one more entry.
 */
#include "dvrsim/Options.h"

#include <cstring>

#include "dvrsim/Codes.h"
#include "dvrsim/TextNumbers.h"

namespace dvrsim {

namespace {

constexpr size_t kMaxFieldText = 19;  // a 20-byte wire field keeps its NUL
constexpr size_t kMaxFirmwareText = 9;

// Cuts the name at the first colon and the permission at the last one, so "ann:a:b:17" gives name
// "ann", password "a:b" and permission 17. A password that itself ends in a colon and a small
// number needs the permission written out after it.
bool parseUser(const std::string& value, UserOption* out, std::string* error) {
    const size_t colon = value.find(':');
    // A colon at position 0 would mean an empty name. An empty password is accepted, as in "ann:".
    if (colon == std::string::npos || colon == 0) {
        *error = "--user needs NAME:PASSWORD[:PERMISSION]";
        return false;
    }
    UserOption u;
    u.name = value.substr(0, colon);
    std::string rest = value.substr(colon + 1);
    // A trailing ":digits" is the permission; a password may hold other colons.
    const size_t last = rest.rfind(':');
    if (last != std::string::npos) {
        long long permission = 0;
        // A tail that is no number from 0 to 255 is not an error but stays part of the password:
        // "ann:pw:300" gives the password "pw:300".
        if (parseInt(rest.substr(last + 1), 0, 255, &permission)) {
            u.permission = int(permission);
            u.hasPermission = true;
            rest.resize(last);
        }
    }
    u.password = rest;
    for (char c : u.name) {
        // Where char is signed, bytes from 0x80 up are negative; without the cast they would count
        // as control characters and names in UTF-8 would be refused.
        if (c == ' ' || c == '\t' || static_cast<unsigned char>(c) < 0x20) {
            *error = "--user: a user name holds no blanks or control characters";
            return false;
        }
    }
    // size() counts bytes, so a letter that takes two bytes in UTF-8 uses up two of the 19.
    if (u.name.size() > kMaxFieldText || u.password.size() > kMaxFieldText) {
        *error = "--user: name and password hold at most 19 characters each";
        return false;
    }
    if (u.password.find(' ') != std::string::npos) {
        *error = "--user: a password holds no blanks";
        return false;
    }
    *out = u;
    return true;
}

}  // namespace

std::string usageText() {
    return "usage: veyra-dvrsim [--host ADDR] [--port P] [--discovery-port D] [--model 1..9]\n"
           "                    [--variant V] [--name TEXT] [--firmware TEXT] [--login-id N]\n"
           "                    [--user NAME:PASSWORD[:PERMISSION]]... [--refuse CODE]\n"
           "                    [--scenario FILE] [--journal FILE] [--duration SECONDS]\n";
}

ParseResult parseOptions(int argc, char** argv, Options* out, std::string* error) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") return ParseResult::Help;
        std::string value;
        bool haveValue = false;
        const size_t eq = arg.find('=');
        // Only the first equals sign splits, so "--name=a=b" gives the value "a=b". haveValue
        // keeps "--name=" apart from "--name": the first has an empty value, the second takes the
        // next argument.
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
            haveValue = true;
        }
        // Moves the loop's own i past a value it takes, so that the value is not read as an option
        // next. It takes that argument as it stands, even one that begins with dashes.
        auto next = [&](std::string* v) {
            if (haveValue) {
                *v = value;
                return true;
            }
            if (i + 1 >= argc) {
                *error = arg + " needs a value";
                return false;
            }
            *v = argv[++i];
            return true;
        };
        auto intArg = [&](long long min, long long max, long long* v) {
            std::string text;
            if (!next(&text)) return false;
            if (!parseInt(text, min, max, v)) {
                *error = arg + ": '" + text + "' is not a number from " + std::to_string(min) +
                         " to " + std::to_string(max);
                return false;
            }
            return true;
        };
        long long n = 0;
        if (arg == "--host") {
            if (!next(&o.host)) return ParseResult::Error;
            if (o.host.empty()) {
                *error = "--host needs an address";
                return ParseResult::Error;
            }
        } else if (arg == "--port") {
            // The base port needs four successors, and 65531 + 4 = 65535 is the last port there
            // is.
            if (!intArg(0, 65531, &n)) return ParseResult::Error;
            o.port = int(n);
        } else if (arg == "--discovery-port") {
            if (!intArg(0, 65535, &n)) return ParseResult::Error;
            o.discoveryPort = int(n);
        } else if (arg == "--model") {
            if (!intArg(1, 9, &n)) return ParseResult::Error;
            o.model = int(n);
        } else if (arg == "--variant") {
            if (!intArg(0, 255, &n)) return ParseResult::Error;
            o.variant = int(n);
        } else if (arg == "--name") {
            if (!next(&o.name)) return ParseResult::Error;
            if (o.name.size() > kMaxFieldText) {
                *error = "--name holds at most 19 characters";
                return ParseResult::Error;
            }
        } else if (arg == "--firmware") {
            if (!next(&o.firmware)) return ParseResult::Error;
            if (o.firmware.size() > kMaxFirmwareText) {
                *error = "--firmware holds at most 9 characters";
                return ParseResult::Error;
            }
        } else if (arg == "--login-id") {
            // Zero is left out because Recorder::openSession skips it as a login id; the upper
            // bound is the largest value that fits uint32_t.
            if (!intArg(1, 0xFFFFFFFFLL, &n)) return ParseResult::Error;
            o.loginId = uint32_t(n);
        } else if (arg == "--user") {
            std::string text;
            UserOption u;
            if (!next(&text) || !parseUser(text, &u, error)) return ParseResult::Error;
            o.users.push_back(u);
        } else if (arg == "--refuse") {
            // Code 0 can be asked for, as the default of -1 lies outside this range and alone
            // means no refusal.
            if (!intArg(0, 255, &n)) return ParseResult::Error;
            o.refuse = int(n);
        } else if (arg == "--scenario") {
            if (!next(&o.scenarioPath)) return ParseResult::Error;
        } else if (arg == "--journal") {
            if (!next(&o.journalPath)) return ParseResult::Error;
        } else if (arg == "--duration") {
            std::string text;
            if (!next(&text)) return ParseResult::Error;
            // The lower bound keeps out 0, which stands for running without a limit and is had by
            // leaving the option away.
            if (!parseDouble(text, 0.001, 1e9, &o.duration)) {
                *error = "--duration: '" + text + "' is not a positive number of seconds";
                return ParseResult::Error;
            }
        } else {
            *error = "unknown option '" + arg + "'";
            return ParseResult::Error;
        }
    }
    *out = o;
    return ParseResult::Ok;
}

}  // namespace dvrsim
