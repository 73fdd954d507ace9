#pragma once

#include "CameraBase.h"

// The seven camera profiles beside the normal recording profile (Camera.h).
// They differ only in their section prefix and their default codes.
namespace DVR {

// Network stream during normal recording.
class NetCamera : public CameraBase {
  public:
    NetCamera() : CameraBase(2, 0, 0) {}
    const char* sectionPrefix() const override { return "NETCAMERA"; }
};

// Recording on an alarm input.
class AlarmInCamera : public CameraBase {
  public:
    AlarmInCamera() : CameraBase(0, 1, 3) {}
    const char* sectionPrefix() const override { return "ALARMIN_CAMERA"; }
};

// Network stream during alarm recording.
class NetAlarmInCamera : public CameraBase {
  public:
    NetAlarmInCamera() : CameraBase(2, 0, 0) {}
    const char* sectionPrefix() const override { return "NETALARMIN_CAMERA"; }
};

// Recording on motion.
class MotionCamera : public CameraBase {
  public:
    MotionCamera() : CameraBase(0, 1, 3) {}
    const char* sectionPrefix() const override { return "MOTION_CAMERA"; }
};

// Network stream during motion recording.
class NetMotionCamera : public CameraBase {
  public:
    NetMotionCamera() : CameraBase(2, 0, 0) {}
    const char* sectionPrefix() const override { return "NETMOTION_CAMERA"; }
};

// Panic recording.
class PanicCamera : public CameraBase {
  public:
    PanicCamera() : CameraBase(0, 1, 0) {}
    const char* sectionPrefix() const override { return "PANIC_CAMERA"; }
};

// Network stream during panic recording.
class NetPanicCamera : public CameraBase {
  public:
    NetPanicCamera() : CameraBase(2, 0, 0) {}
    const char* sectionPrefix() const override { return "NETPANIC_CAMERA"; }
};

}  // namespace DVR
