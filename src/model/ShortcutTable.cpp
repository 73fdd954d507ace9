#include "model/ShortcutTable.h"

#include <algorithm>

namespace model {
namespace {

// The chords of a sequence ("Ctrl+K, Ctrl+C" → "Ctrl+K", "Ctrl+C").
std::vector<std::string> chords(const std::string& key) {
    std::vector<std::string> out;
    size_t begin = 0;
    while (begin <= key.size()) {
        const size_t comma = key.find(", ", begin);
        const size_t end = comma == std::string::npos ? key.size() : comma;
        if (end > begin) out.push_back(key.substr(begin, end - begin));
        if (comma == std::string::npos) break;
        begin = comma + 2;
    }
    return out;
}

}  // namespace

void ShortcutTable::add(const std::string& id, const std::string& text, const std::string& defaultKey) {
    if (findCommand(id)) return;
    commands_.push_back({id, text, defaultKey, defaultKey});
}

const ShortcutTable::Command* ShortcutTable::find(const std::string& id) const {
    for (const Command& c : commands_)
        if (c.id == id) return &c;
    return nullptr;
}

ShortcutTable::Command* ShortcutTable::findCommand(const std::string& id) {
    return const_cast<Command*>(static_cast<const ShortcutTable*>(this)->find(id));
}

bool ShortcutTable::clash(const std::string& a, const std::string& b) {
    const std::vector<std::string> x = chords(a), y = chords(b);
    if (x.empty() || y.empty()) return false;
    const size_t n = std::min(x.size(), y.size());
    return std::equal(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n), y.begin());
}

bool ShortcutTable::assign(const std::string& id, const std::string& key, std::string* holder) {
    if (holder) holder->clear();
    Command* command = findCommand(id);
    if (!command) return false;
    for (const Command& other : commands_) {
        if (other.id == id || !clash(other.key, key)) continue;
        if (holder) *holder = other.text;
        return false;
    }
    command->key = key;
    return true;
}

void ShortcutTable::resetAll() {
    for (Command& c : commands_) c.key = c.defaultKey;
}

std::map<std::string, std::string> ShortcutTable::choices() const {
    std::map<std::string, std::string> out;
    for (const Command& c : commands_)
        if (c.key != c.defaultKey) out[c.id] = c.key;
    return out;
}

void ShortcutTable::applyChoices(const std::map<std::string, std::string>& choices,
                                 std::vector<std::string>* skipped) {
    // The chosen commands let go of their own sequences first, so that
    // sequences moved or swapped between them are free when taken.
    for (const auto& [id, key] : choices) {
        Command* command = findCommand(id);
        if (command) command->key.clear();
        else if (skipped) skipped->push_back(id);
    }
    for (const auto& [id, key] : choices) {
        Command* command = findCommand(id);
        if (!command || assign(id, key)) continue;
        assign(id, command->defaultKey);  // its own again, unless that clashes too
        if (skipped) skipped->push_back(id);
    }
}

}  // namespace model
