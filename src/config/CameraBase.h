#pragma once

#include <string>

#include "foundation/IniFile.h"

namespace DVR {

// The eight recording and streaming profiles that a channel has, in the order
// in which a document reads them.
enum class CameraKind {
    Camera,
    NetCamera,
    AlarmInCamera,
    NetAlarmInCamera,
    MotionCamera,
    NetMotionCamera,
    PanicCamera,
    NetPanicCamera,
};
constexpr int kCameraKinds = 8;

// One profile of one channel: the keys every camera kind reads and writes in
// its own section "<prefix>+n".
class CameraBase {
  public:
    virtual ~CameraBase() = default;
    virtual const char* sectionPrefix() const = 0;
    virtual void setIndex(int index) { index_ = index; }
    // Missing keys: name empty, enable on, audio off, audioChannel the record's
    // own index; size, quality, fps, preAlarm and postAlarm keep their value
    // when missing or -1.
    virtual void load(const Zu::IniFile& store);
    virtual void save(Zu::IniFile& store) const;

    int index() const { return index_; }
    std::string sectionName() const;

    const char* sizeText() const;
    const char* qualityText() const;
    const char* frameRateText() const;
    const char* preAlarmText() const;
    const char* postAlarmText() const;

    bool operator==(const CameraBase&) const = default;

    std::string name = "CAMERA";
    int size = 2;     // size code
    int quality = 0;  // quality code
    int fps = 0;      // frame-rate code
    bool enable = true;
    bool audioEnable = false;
    int audioChannel = -1;
    int preAlarm = 0;   // pre-event recording code
    int postAlarm = 0;  // post-event recording code

  protected:
    CameraBase(int fps, int preAlarm, int postAlarm)
        : fps(fps), preAlarm(preAlarm), postAlarm(postAlarm) {}
    CameraBase(const CameraBase&) = default;
    CameraBase& operator=(const CameraBase&) = default;

  private:
    int index_ = -1;
};

}  // namespace DVR
