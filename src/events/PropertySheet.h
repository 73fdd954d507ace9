#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/Config.h"

// The rows of the properties pane for each kind of selection, built from the
// server entry's values and the recorder's configuration. Every row is a
// caption and a text; the pane shows them read-only, grouped by category.
namespace events {

struct PropertyRow {
    std::string caption;
    std::string text;
    bool operator==(const PropertyRow&) const = default;
};

struct PropertyCategory {
    std::string name;
    std::vector<PropertyRow> rows;
    bool operator==(const PropertyCategory&) const = default;
};

using PropertySheet = std::vector<PropertyCategory>;

// What the server rows need of a server entry and its command connection.
struct ServerFacts {
    std::string name;
    std::string host;
    int port = 0;
    bool autoConnect = false;
    // The firmware version text of the server description; empty when the
    // recorder has not described itself (the model, video and version rows
    // are left out then).
    std::string firmware;
    uint32_t modelCode = 0;
    uint8_t variant = 0;        // of the command connection
    uint8_t videoStandard = 0;  // of the server description: 0 NTSC, 1 PAL
    // The NETSERVER ports of the configuration; only while the command
    // connection exists and is logged in.
    std::optional<DVR::NetServerSetting> netServer;
};

PropertySheet serverProperties(const ServerFacts& server);

// Camera `channel` (0-based) of a configuration. The extended view, with the
// profile categories, is for recorders whose model code is not 1, 2 or 3.
PropertySheet cameraProperties(int channel, const DVR::Config& config, bool extended);
bool extendedCameraView(uint32_t modelCode);

// An alarm input with the cameras it is linked to, below the recorder's camera
// count ("1 3 " for cameras 1 and 3).
PropertySheet alarmInProperties(const DVR::AlarmIn& input, int cameraCount);
std::string linkCameraText(const DVR::AlarmIn& input, int cameraCount);
PropertySheet alarmOutProperties(const DVR::AlarmOut& output);

// An e-map with its items. The owner resolves each item's server entry and
// leaves out the items that have none.
struct MapItemFacts {
    enum class Kind { Camera, AlarmIn, AlarmOut };
    Kind kind = Kind::Camera;
    std::string serverName;
    int number = 0;          // the item's camera, input or output number
    std::string cameraName;  // cameras: the camera's name in the server entry
    // Alarm inputs, while the server has a command connection: that
    // connection's input of the item's number, and the server's camera count.
    std::optional<DVR::AlarmIn> alarmIn;
    int cameraCount = 0;
};
struct MapFacts {
    std::string name;
    std::string imagePath;
    std::vector<MapItemFacts> items;
};
PropertySheet mapProperties(const MapFacts& map);

// A pane of a monitor's live view: "ID" of the monitor is its value + 2.
PropertySheet paneProperties(int monitor, int pane);

}  // namespace events
