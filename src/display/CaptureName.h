#pragma once

#include <string>

#include "foundation/DateTime.h"

// Names of the files a view writes: snapshots, recordings and layouts.
namespace CaptureName {

// `name` without "/" and control characters (and without a leading "." run,
// so that it cannot name a hidden or parent folder); "DVR" when nothing is
// left.
std::string safePart(const std::string& name);

// "%s_CH-%d_%04d-%02d-%02d %02d.%02d.%02d.%.03d": the server name (made safe),
// the channel counted from 1 and the frame's local date, time and
// milliseconds.
std::string make(const std::string& server, int channelFrom1, const Zu::DateTime& time);

}  // namespace CaptureName
