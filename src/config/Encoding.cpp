/*
 * Converts between the document's text values and the fields of the section records. Lists are cut
 * at white space, turned into integers and normalised by kind; writing applies the same
 * normalisation, so a list settles after one pass. The int and byte overloads share one template
 * for each direction, and the event-list helpers build on them.
 */
#include "Encoding.h"

#include <cctype>
#include <cstdlib>

#include "foundation/DateTime.h"

namespace DVR {

namespace {

// The digit that a digit list keeps of a value: the first character of its
// decimal text ("12" keeps 1). A value without a leading digit keeps 0.
int leadingDigit(int value) {
    // A negative value's text starts with a minus sign, so -5 gives 0, not 5.
    const std::string text = std::to_string(value);
    return std::isdigit(static_cast<unsigned char>(text[0])) ? text[0] - '0' : 0;
}

// Applied on both reading and writing: 7 becomes 1 as a flag and stays 7 as a digit, while 12
// becomes 1 as either.
int normalized(ListKind kind, int value) {
    switch (kind) {
        case ListKind::Flag:
            return value != 0 ? 1 : 0;
        case ListKind::Digit:
            return leadingDigit(value);
        case ListKind::Number:
            break;
    }
    return value;
}

template <typename T>
void readListInto(const Zu::IniFile& store, const std::string& section, const std::string& key,
                  ListKind kind, std::span<T> elements) {
    // A missing key reads as an empty text, which gives no pieces and so changes nothing. "1 0 1"
    // read into 16 elements sets the first three and leaves the other 13.
    const std::vector<std::string> pieces = splitBlanks(store.getString(section, key, ""));
    const size_t count = pieces.size() < elements.size() ? pieces.size() : elements.size();
    // For byte elements the cast keeps only the low 8 bits, so a Number of 300 would be stored as
    // 44; flags and digits fit.
    for (size_t i = 0; i < count; ++i)
        elements[i] = static_cast<T>(normalized(kind, Zu::StringUtil::leadingInt(pieces[i])));
}

template <typename T>
std::string listTextOf(ListKind kind, std::span<const T> elements, const char* separator) {
    // The separator also follows the last element: flags {1, 0, 1} give "1 0 1 ". Reading splits
    // at white space only, so a separator without any makes the whole list come back as a single
    // piece.
    std::string text;
    text.reserve(elements.size() * 3);
    for (const T element : elements) {
        text += std::to_string(normalized(kind, int(element)));
        text += separator;
    }
    return text;
}

}  // namespace

std::vector<std::string> splitBlanks(const std::string& text) {
    std::vector<std::string> pieces;
    size_t pos = 0;
    while (pos < text.size()) {
        // The cast matters because isspace is undefined for negative values, which a plain char
        // above 127 may be.
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
            ++pos;
        const size_t start = pos;
        while (pos < text.size() && !std::isspace(static_cast<unsigned char>(text[pos])))
            ++pos;
        // Trailing blanks bring the loop here with nothing after them; this test keeps them from
        // adding an empty piece.
        if (pos > start) pieces.push_back(text.substr(start, pos - start));
    }
    return pieces;
}

bool equalsIgnoreCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

bool readSwitch(const Zu::IniFile& store, const std::string& section, const std::string& key,
                bool def) {
    return store.getInt(section, key, def ? 1 : 0) != 0;
}

void readList(const Zu::IniFile& store, const std::string& section, const std::string& key,
              ListKind kind, std::span<int> elements) {
    readListInto(store, section, key, kind, elements);
}

void readList(const Zu::IniFile& store, const std::string& section, const std::string& key,
              ListKind kind, std::span<uint8_t> elements) {
    readListInto(store, section, key, kind, elements);
}

std::string listText(ListKind kind, std::span<const int> elements, const char* separator) {
    return listTextOf(kind, elements, separator);
}

std::string listText(ListKind kind, std::span<const uint8_t> elements, const char* separator) {
    return listTextOf(kind, elements, separator);
}

void readEventFlags(const Zu::IniFile& store, const std::string& section, ChannelFlags alarmIn,
                    ChannelFlags motion, ChannelFlags videoLoss) {
    readList(store, section, "alarmIn", ListKind::Flag, alarmIn);
    readList(store, section, "motion", ListKind::Flag, motion);
    readList(store, section, "videoLoss", ListKind::Flag, videoLoss);
}

void writeEventFlags(Zu::IniFile& store, const std::string& section,
                     std::span<const int, 16> alarmIn, std::span<const int, 16> motion,
                     std::span<const int, 16> videoLoss) {
    store.setString(section, "alarmIn", listText(ListKind::Flag, alarmIn));
    store.setString(section, "motion", listText(ListKind::Flag, motion));
    store.setString(section, "videoLoss", listText(ListKind::Flag, videoLoss));
}

uint32_t readAddress(const Zu::IniFile& store, const std::string& section, const std::string& key,
                     uint32_t def) {
    return static_cast<uint32_t>(store.getInt(section, key, static_cast<int32_t>(def)));
}

void writeAddress(Zu::IniFile& store, const std::string& section, const std::string& key,
                  uint32_t address) {
    store.setInt(section, key, static_cast<int32_t>(address));
}

std::string sectionName(const char* prefix, int index) {
    return std::string(prefix) + "+" + std::to_string(index + 1);
}

}  // namespace DVR
