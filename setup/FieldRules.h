#pragma once

#include <climits>
#include <string>
#include <utility>
#include <vector>

namespace setup {

// What a key of the configuration document may hold, so that an editor never
// lets a value outside it be entered.
enum class FieldKind {
    kInteger,     // a decimal integer in [min, max]
    kSwitch,      // "0" or "1"
    kChoice,      // one of `choices`
    kText,        // printable text without blanks at its ends, at most `count` characters
    kPassword,    // text as above, shown masked (enciphered in the document)
    kAddress,     // an IPv4 address, shown dotted (a signed integer in the document)
    kFlagList,    // at most `count` pieces "0" or "1" separated by blanks
    kDigitList,   // at most `count` pieces 0 to 9 separated by blanks
    kNumberList,  // at most `count` integers in [min, max] separated by blanks
    kCells,       // at most `count` characters "0" or "1"
};

struct FieldRule {
    FieldKind kind = FieldKind::kText;
    long long min = INT_MIN;
    long long max = INT_MAX;
    int count = 127;
    std::vector<std::pair<std::string, std::string>> choices;  // value, label
};

// The rules of the document's keys by section and key. Sections are named
// "PREFIX+n" for channels and alarms; unknown keys are free text.
class FieldRules {
  public:
    static FieldRule rule(const std::string& section, const std::string& key);

    // Whether `value` may be written for the rule.
    static bool accepts(const FieldRule& rule, const std::string& value);
    // Whether `value`, not acceptable yet, can still become so while typing.
    static bool mayBecomeAcceptable(const FieldRule& rule, const std::string& value);
    // A short description of the range ("1 to 65535", "16 flags (0 or 1)").
    static std::string rangeText(const FieldRule& rule);
    // The label of a choice value; the value itself when it is not a choice.
    static std::string choiceLabel(const FieldRule& rule, const std::string& value);

    // "CAMERA+3" -> "CAMERA"; other names unchanged.
    static std::string sectionPrefix(const std::string& section);

    // Dotted IPv4 text of a document address (a signed 32-bit integer as
    // text), and back; false when the text is not one.
    static bool addressToDotted(const std::string& documentValue, std::string* dotted);
    static bool dottedToAddress(const std::string& dotted, std::string* documentValue);
};

}  // namespace setup
