/*
 * Stores an alarm output together with its schedule, which keeps an index of its own and so has to
 * be renumbered along with the output.
 */
#include "AlarmOut.h"

#include "Encoding.h"

namespace DVR {

void AlarmOut::setIndex(int index) {
    Alarm::setIndex(index);
    schedule.setIndex(index);
}

void AlarmOut::load(const Zu::IniFile& store) {
    const std::string section = sectionName();
    // A missing duration loads as 0, though a new object starts with 3.
    duration = store.getInt(section, "duration", 0);
    schedule.load(store);
    readEventFlags(store, section, alarmIn, motion, videoLoss);
    loadAlarmKeys(store);
}

void AlarmOut::save(Zu::IniFile& store) const {
    const std::string section = sectionName();
    store.setInt(section, "duration", duration);
    schedule.save(store);
    writeEventFlags(store, section, alarmIn, motion, videoLoss);
    saveAlarmKeys(store);
}

}  // namespace DVR
