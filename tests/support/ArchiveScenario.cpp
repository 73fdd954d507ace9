#include "support/ArchiveScenario.h"

#include "foundation/DateTime.h"

namespace testsupport {

std::string archiveScenario(const char* day, std::initializer_list<ArchiveRecord> records,
                            int frameRate) {
    std::string text = "[ARCHIVE]\nframeRate = " + std::to_string(frameRate) + "\n";
    int n = 0;
    for (const ArchiveRecord& r : records) {
        text += "[RECORD+" + std::to_string(++n) + "]\n";
        text += "channel = " + std::to_string(r.channel) + "\n";
        text += std::string("day = ") + day + "\n";
        text += std::string("from = ") + r.from + "\n";
        text += std::string("to = ") + r.to + "\n";
        text += "type = " + std::to_string(r.type) + "\n";
    }
    return text;
}

std::string twoCameraDay() {
    return archiveScenario("2025-03-10", {{1, "10:00", "10:05", 1}, {2, "10:01", "10:03", 2}});
}

int64_t archiveDayAt(int hour, int minute, int second) {
    Zu::DateTime t;
    t.setCalendar(2025, 3, 10, hour, minute, second, 0, false);
    return t.seconds();
}

}  // namespace testsupport
