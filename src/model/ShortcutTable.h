#pragma once

#include <map>
#include <string>
#include <vector>

namespace model {

// The keyboard shortcuts of the window's commands: each command's own key
// sequence and the one the user chose, in portable text ("Ctrl+M", "F11",
// "Ctrl+K, Ctrl+C"; empty for none). A sequence another command holds is
// refused, and so is one that begins with another's or is the beginning of
// another's (the shorter would always be taken first).
class ShortcutTable {
  public:
    struct Command {
        std::string id;          // the command's name ("NewMapFrame")
        std::string text;        // what the user sees ("View > Map")
        std::string defaultKey;  // the program's own
        std::string key;         // in use
    };

    void add(const std::string& id, const std::string& text, const std::string& defaultKey);
    const std::vector<Command>& commands() const { return commands_; }
    const Command* find(const std::string& id) const;

    // Gives the command the sequence ("" takes its shortcut away). False, with
    // the text of the command that holds a clashing sequence in *holder, when
    // it is refused; an unknown command is refused with an empty *holder.
    bool assign(const std::string& id, const std::string& key, std::string* holder = nullptr);
    // Every command back to its own sequence.
    void resetAll();

    // What the settings keep: the commands whose sequence differs from their
    // own, and the sequence. `applyChoices` takes them back; a choice of an
    // unknown command, or one that clashes with what is in use, is left out
    // and named in *skipped.
    std::map<std::string, std::string> choices() const;
    void applyChoices(const std::map<std::string, std::string>& choices,
                      std::vector<std::string>* skipped = nullptr);

    // Whether two sequences cannot both be shortcuts.
    static bool clash(const std::string& a, const std::string& b);

  private:
    Command* findCommand(const std::string& id);
    std::vector<Command> commands_;
};

}  // namespace model
