#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The command line of veyractl: one sub-command, its words, and options given
// before or after it as "--name value", "--name=value" or a bare flag.
class CommandLine {
  public:
    // Reads argv. False with a reason in *error for an unknown option, an
    // option without its value, or no sub-command.
    bool parse(int argc, const char* const* argv, std::string* error);

    const std::string& command() const { return command_; }
    // The words after the sub-command that are not options or their values.
    const std::vector<std::string>& words() const { return words_; }
    bool help() const { return help_; }

    bool has(const std::string& option) const { return options_.count(option) != 0; }
    // The value of an option, or `fallback` when it was not given.
    std::string text(const std::string& option, const std::string& fallback = {}) const;

    // A whole decimal number from `min` to `max`; empty with a reason in
    // *error when the option's value is not one. `fallback` when not given.
    std::optional<long long> number(const std::string& option, long long min, long long max,
                                    long long fallback, std::string* error) const;
    // A decimal number of seconds (fractions allowed) above 0 and at most
    // `max`; `fallback` when not given.
    std::optional<double> seconds(const std::string& option, double max, double fallback,
                                  std::string* error) const;

    // Empty when every option given is in `allowed` or is a global option;
    // otherwise the reason naming the first that is not.
    std::string onlyOptions(const std::set<std::string>& allowed) const;

    // The usage text.
    static std::string usage();

  private:
    std::string command_;
    std::vector<std::string> words_;
    std::map<std::string, std::string> options_;
    bool help_ = false;
};

// Strict decimal parsing of a whole text.
std::optional<long long> parseWholeNumber(const std::string& text, long long min, long long max);

// The path ends in `extension` (".mp4"), in any case.
bool hasExtension(const std::string& path, const std::string& extension);

// "YYYY-MM-DD hh:mm:ss" or "YYYY-MM-DD" in local time: seconds since 1970.
std::optional<uint32_t> parseLocalTime(const std::string& text);
