#pragma once

#include <string>

#include "foundation/IniFile.h"

namespace DVR {

// What alarm inputs and outputs share: name, number, contact type and switch,
// kept in the section "<prefix>+n".
class Alarm {
  public:
    static constexpr int kChannels = 16;

    virtual ~Alarm() = default;
    virtual const char* sectionPrefix() const = 0;
    virtual void setIndex(int index) { index_ = index; }

    int index() const { return index_; }
    std::string sectionName() const;
    // "N/O" or "N/C".
    const char* typeText() const;

    bool operator==(const Alarm&) const = default;

    std::string name;
    int type = 1;  // 0 normally open, 1 normally closed
    bool enable = true;

  protected:
    Alarm() = default;
    Alarm(const Alarm&) = default;
    Alarm& operator=(const Alarm&) = default;

    // Missing keys load as: name empty, enable off, type 0.
    void loadAlarmKeys(const Zu::IniFile& store);
    void saveAlarmKeys(Zu::IniFile& store) const;

  private:
    int index_ = 0;
};

}  // namespace DVR
