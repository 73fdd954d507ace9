#pragma once

#include "CameraBase.h"
#include "EmergencySetting.h"
#include "ImageAdjust.h"
#include "MotionDetect.h"
#include "PtzSetting.h"
#include "Schedule.h"

namespace DVR {

// The normal recording profile of a channel (section "CAMERA+n") together
// with the channel's recording schedule, motion detection ("MOTION+n"), image
// adjustment, PTZ device and emergency reaction ("EMERGENCY+n").
class Camera : public CameraBase {
  public:
    Camera() : CameraBase(0, 0, 0) {}
    const char* sectionPrefix() const override { return "CAMERA"; }
    // Also indexes the schedule and the four parts.
    void setIndex(int index) override;
    void load(const Zu::IniFile& store) override;
    void save(Zu::IniFile& store) const override;

    bool operator==(const Camera&) const = default;

    RecSchedule schedule;
    MotionDetect motion;
    ImageAdjust image;
    PtzSetting ptz;
    EmergencySetting emergency;
};

}  // namespace DVR
