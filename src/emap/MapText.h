#pragma once

#include <string>

class CMapGroup;
class CMapInfo;

// The map frames' texts that follow rules: the frame title, the checks of the
// map dialog and the file name a group is offered to be saved under.
namespace MapText {

// "<group file name without folder and .ini> - <map name>", with "Empty" for
// a group without file or without map, and for a missing or empty map name.
std::string frameTitle(const CMapGroup& group, const CMapInfo* current);

// The map dialog's OK: empty name or picture path -> "Can not create the
// map!" (New) / "Can not modify the map!" (Modify); a name another map of the
// group has -> "Already exist name!" / "Already exist name!!". Empty when the
// values are accepted. `editing` is the map being modified (null for New).
std::string checkMapDialog(bool modify, const std::string& name, const std::string& picturePath,
                           const CMapGroup& group, const CMapInfo* editing);

// The file name a new group file is offered under: its first map's name
// without "/" and control characters, plus ".ini" ("MapGroup.ini" when no
// name is left).
std::string defaultFileName(const CMapGroup& group);

}  // namespace MapText
