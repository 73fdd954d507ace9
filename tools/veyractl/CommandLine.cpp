#include "CommandLine.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "foundation/DateTime.h"

namespace {

// Options that take a value, and flags.
const std::set<std::string> kValueOptions = {
    "host",   "port",  "user",    "password", "server",   "timeout",   "channel",
    "output", "input", "seconds", "count",    "csv",      "broadcast", "command",
    "value",  "from",  "to",      "id",       "firmware", "kernel",
};
// parse looks a name up here before it looks in kValueOptions, so a name listed in both would be
// read as a flag.
const std::set<std::string> kFlags = {"auto", "verbose", "help", "daylight", "yes"};
// Options every sub-command takes.
const std::set<std::string> kGlobalOptions = {"host",   "port",    "user",    "password",
                                              "server", "timeout", "verbose", "help"};

}  // namespace

bool hasExtension(const std::string& path, const std::string& extension) {
    if (path.size() < extension.size()) return false;
    for (size_t i = 0; i < extension.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(path[path.size() - extension.size() + i])) !=
            std::tolower(static_cast<unsigned char>(extension[i])))
            return false;
    return true;
}

// "YYYY-MM-DD hh:mm:ss" or "YYYY-MM-DD" in local time: seconds since 1970.
std::optional<uint32_t> parseLocalTime(const std::string& text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char tail = 0;
    const int n =
        sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail);
    if (n != 3 && n != 6) return std::nullopt;
    if (n == 3 && text.size() != 10) return std::nullopt;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59 || y < 1970)
        return std::nullopt;
    Zu::DateTime t;
    if (!t.setCalendar(y, mo, d, h, mi, s, 0, false) || t.seconds() < 0) return std::nullopt;
    return uint32_t(t.seconds());
}

// Accepts an optional minus sign followed by digits and nothing else, so "+5", " 5" and "5x" are
// refused. Both limits are inclusive.
std::optional<long long> parseWholeNumber(const std::string& text, long long min, long long max) {
    // Eighteen characters hold at most 999999999999999999, which fits a long long, so the loop
    // below cannot overflow and needs no check of its own. The sign and leading zeros count
    // towards the length.
    if (text.empty() || text.size() > 18) return std::nullopt;
    long long value = 0;
    size_t i = 0;
    bool negative = false;
    if (text[0] == '-') {
        negative = true;
        i = 1;
        // A lone "-" would otherwise skip the digit loop and come out as 0.
        if (text.size() == 1) return std::nullopt;
    }
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        // For "-42" the value goes 0, 4, 42, and the sign is applied after the loop.
        value = value * 10 + (text[i] - '0');
    }
    if (negative) value = -value;
    if (value < min || value > max) return std::nullopt;
    return value;
}

// Stops at the first error and leaves what was read so far in place. Nothing is cleared at the
// start, so a second call on the same object would add to the first one's words and options.
bool CommandLine::parse(int argc, const char* const* argv, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-h") arg = "--help";
        // Needs something after the two dashes: "-", "--" and "-x" fall through and are taken as
        // the sub-command or a word.
        if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            std::string name = arg.substr(2);
            std::string value;
            bool inlineValue = false;
            // The split is at the first '=', so the value may contain more of them:
            // "--password=a=b" gives the value "a=b". The value is copied out before resize cuts
            // it off the name.
            const size_t eq = name.find('=');
            if (eq != std::string::npos) {
                value = name.substr(eq + 1);
                name.resize(eq);
                inlineValue = true;
            }
            if (kFlags.count(name)) {
                // Refusing an inline value keeps "--yes=no" from counting as a given --yes.
                if (inlineValue) {
                    *error = "--" + name + " takes no value";
                    return false;
                }
                if (name == "help") help_ = true;
                // Flags are stored with an empty value so that has() and onlyOptions treat them
                // like other options.
                options_[name] = "";
                continue;
            }
            if (!kValueOptions.count(name)) {
                *error = "unknown option --" + name;
                return false;
            }
            if (!inlineValue) {
                if (i + 1 >= argc) {
                    *error = "--" + name + " needs a value";
                    return false;
                }
                // The next argument is taken whatever it looks like. That lets "--password -" and
                // negative numbers through, but also makes "--host --port" set the host to
                // "--port".
                value = argv[++i];
            }
            // A repeated option overwrites the earlier value, so the last one wins.
            options_[name] = value;
            continue;
        }
        if (command_.empty())
            command_ = arg;
        else
            words_.push_back(arg);
    }
    // With --help the sub-command may be missing, so command() can be empty after a successful
    // parse.
    if (command_.empty() && !help_) {
        *error = "no sub-command given";
        return false;
    }
    return true;
}

// Presence decides, not content: an option given as "--csv=" yields an empty text, not the
// fallback.
std::string CommandLine::text(const std::string& option, const std::string& fallback) const {
    auto it = options_.find(option);
    return it == options_.end() ? fallback : it->second;
}

// The fallback is returned without a range check, so a caller can pass one outside the range to
// recognise an absent option, as runEvents does with 0 for a count that starts at 1.
std::optional<long long> CommandLine::number(const std::string& option, long long min,
                                             long long max, long long fallback,
                                             std::string* error) const {
    auto it = options_.find(option);
    if (it == options_.end()) return fallback;
    auto value = parseWholeNumber(it->second, min, max);
    if (!value)
        *error = "--" + option + " must be a number from " + std::to_string(min) + " to " +
                 std::to_string(max);
    return value;
}

// As in number, the fallback skips the range check, so 0 can stand for "not given" although a
// typed 0 is refused.
std::optional<double> CommandLine::seconds(const std::string& option, double max, double fallback,
                                           std::string* error) const {
    auto it = options_.find(option);
    if (it == options_.end()) return fallback;
    const std::string& text = it->second;
    char* end = nullptr;
    // strtod sets errno on a range error but does not reset it on success, so a value left by an
    // earlier call would look like a failure.
    errno = 0;
    const double value = text.empty() ? 0 : std::strtod(text.c_str(), &end);
    // The empty test must come first, because end is still null for an empty text. The *end test
    // refuses trailing characters as in "5s", and isfinite refuses "inf" and "nan", which strtod
    // accepts.
    if (text.empty() || errno != 0 || *end != '\0' || !std::isfinite(value) || value <= 0 ||
        value > max) {
        *error = "--" + option + " must be a number of seconds above 0 and at most " +
                 std::to_string(int(max));
        return std::nullopt;
    }
    return value;
}

// The map is sorted by name, so with several misplaced options the alphabetically first is
// reported, not the first typed.
std::string CommandLine::onlyOptions(const std::set<std::string>& allowed) const {
    for (const auto& [name, value] : options_)
        if (!allowed.count(name) && !kGlobalOptions.count(name))
            return "--" + name + " does not belong to '" + command_ + "'";
    return {};
}

std::string CommandLine::usage() {
    return "usage: veyractl [options] COMMAND [arguments]\n"
           "\n"
           "Connecting (before or after the command):\n"
           "  --host H [--port P] [--user U] [--password PW]   a recorder (port 5000 by default;\n"
           "                                                   --password - reads it from stdin)\n"
           "  --server NAME        an entry of serverList.ini in the working directory\n"
           "  --timeout SECONDS    overall limit (30 by default, plus --seconds where given)\n"
           "  --verbose            connection diagnostics on standard error\n"
           "\n"
           "Commands:\n"
           "  info                                  the recorder, its counts and its cameras\n"
           "  snapshot --channel N --output FILE.bmp\n"
           "                                        first decodable picture of camera N\n"
           "  record --channel N --seconds S --output FILE.avi|FILE.mp4\n"
           "                                        live video (and sound) of camera N; .mp4 is\n"
           "                                        fragmented MP4, playable even if cut off\n"
           "  export --channel N --from T --to T --output FILE.mp4|FILE.avi\n"
           "                                        recorded video of camera N from T to T, as\n"
           "                                        recorded, and FILE.sha256 beside it\n"
           "  events [--seconds S] [--count N] [--csv FILE]\n"
           "                                        SERVER<TAB>DATE TIME<TAB>MESSAGE per event\n"
           "  discover [--seconds S] [--broadcast ADDR] [--port D]\n"
           "                                        IP PORT NAME MODEL VERSION per recorder\n"
           "  config get --output FILE              the configuration document as received\n"
           "  config put --input FILE               upload a configuration document\n"
           "  alarm [--output N on|off]             alarm input and output states; set an output\n"
           "  ptz --channel N --command NAME [--value V] [--seconds S]\n"
           "        NAME: stop, up, down, left, right, up-left, up-right, down-left, down-right,\n"
           "        zoom-in, zoom-out, focus-near, focus-far, iris-open, iris-close (moves: V is\n"
           "        the speed 10-100, S how long, then a stop), preset-set, preset-go,\n"
           "        preset-clear (V: preset 1-128), tour-start, tour-stop (V: seconds)\n"
           "  servers list\n"
           "  servers add NAME --host H [--port P] --user U --password PW [--auto]\n"
           "  servers remove NAME\n"
           "  backup list [--from T] [--to T] [--daylight]\n"
           "                                        ID1-ID2 START END SIZE per recording file\n"
           "  backup fetch --output DIR (--id ID1-ID2[,...] | --from T --to T) [--daylight]\n"
           "                                        copy files into NAME-ID1-ID2.dat and .idx\n"
           "        T: local time 'YYYY-MM-DD hh:mm:ss' or 'YYYY-MM-DD'\n"
           "  upgrade [--firmware FILE] [--kernel FILE] --yes\n"
           "                                        send new software and wait for the result\n"
           "\n"
           "Exit status: 0 success, 1 failure (the reason on standard error), 2 usage error.\n";
}
