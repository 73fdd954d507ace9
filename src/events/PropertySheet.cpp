/*
 * Builds the captions and texts shown for a selected server, camera, alarm input or output, map or
 * pane. Each sheet is made anew from the facts or configuration objects passed in, and its rows
 * and categories appear in the order they are added. The camera sheet has two shapes, chosen by
 * the caller's flag; the alarm input and map sheets share linkCameraText().
 */
#include "events/PropertySheet.h"

#include <algorithm>

#include "config/CodeText.h"
#include "protocol/ServerModel.h"

namespace events {
namespace {

const char* yesNo(bool value) {
    return value ? "Yes" : "No";
}

const char* videoText(uint8_t standard) {
    return standard == 0 ? "NTSC" : standard == 1 ? "PAL" : "Unknown";
}

}  // namespace

PropertySheet serverProperties(const ServerFacts& server) {
    PropertyCategory system{"System", {{"Name", server.name}}};
    if (!server.firmware.empty()) {
        std::string model = protocol::modelName(server.modelCode, server.variant);
        system.rows.push_back({"Model", model.empty() ? "Unknown" : model});
        system.rows.push_back({"Video", videoText(server.videoStandard)});
        system.rows.push_back({"Version", server.firmware});
    }
    PropertyCategory connection{"Connection",
                                {{"IP", server.host}, {"TCP Port", std::to_string(server.port)}}};
    // These ports go between the TCP port and "Auto Connection", which stays last whether or not
    // they are present.
    if (server.netServer) {
        connection.rows.push_back({"UDP Port", std::to_string(server.netServer->udpPort)});
        connection.rows.push_back({"Web Port", std::to_string(server.netServer->webSvrPort)});
    }
    connection.rows.push_back({"Auto Connection", yesNo(server.autoConnect)});
    return {system, connection};
}

bool extendedCameraView(uint32_t modelCode) {
    // Model code 0 also gets the extended view, as do the codes from 4 up.
    return modelCode < 1 || modelCode > 3;
}

PropertySheet cameraProperties(int channel, const DVR::Config& config, bool extended) {
    const DVR::Camera* camera = config.camera(channel);
    // A channel the configuration does not have gives an empty sheet, not one with blank rows.
    if (!camera) return {};
    PropertySheet sheet;
    sheet.push_back({"System", {{"Name", config.system.name}}});
    // The two views read different fields: the extended one takes any audio channel but -1 as
    // enabled, the other uses the flag.
    const bool audio = extended ? camera->audioChannel != -1 : camera->audioEnable;
    PropertyCategory general{"General",
                             {{"Name", camera->name},
                              {"Channel", std::to_string(channel)},
                              {"Enabled", yesNo(camera->enable)},
                              {"Audio Enabled", yesNo(audio)},
                              {"PTZ", camera->ptz.model}}};
    // The basic view shows one value each from the camera itself; the extended view lists them per
    // profile in the categories below.
    if (!extended) {
        general.rows.push_back({"Size", camera->sizeText()});
        general.rows.push_back({"FPS", camera->frameRateText()});
        general.rows.push_back({"Quality", camera->qualityText()});
        general.rows.push_back({"Pre record", camera->preAlarmText()});
        general.rows.push_back({"Post record", camera->postAlarmText()});
    }
    sheet.push_back(general);
    if (!extended) return sheet;

    using DVR::CameraKind;
    // The three arrays run in parallel: entry i of kRows captions the profile of entry i in kLocal
    // or kNetwork, so they must keep the same order and length.
    static const char* const kRows[] = {"Normal", "AlarmIn", "Motion", "Panic"};
    static const CameraKind kLocal[] = {CameraKind::Camera, CameraKind::AlarmInCamera,
                                        CameraKind::MotionCamera, CameraKind::PanicCamera};
    static const CameraKind kNetwork[] = {CameraKind::NetCamera, CameraKind::NetAlarmInCamera,
                                          CameraKind::NetMotionCamera, CameraKind::NetPanicCamera};
    // Adds one category of four rows. `text` is the member function called on each profile, so one
    // loop serves sizes, rates, qualities and record times.
    auto category = [&](const char* name, const CameraKind(&kinds)[4],
                        const char* (DVR::CameraBase::*text)() const) {
        PropertyCategory c{name, {}};
        for (int i = 0; i < 4; ++i) {
            // A missing profile keeps its row with an empty text, so the captions are the same in
            // each of these categories.
            const DVR::CameraBase* profile = config.camera(kinds[i], channel);
            c.rows.push_back({kRows[i], profile ? (profile->*text)() : ""});
        }
        sheet.push_back(c);
    };
    category("Size", kLocal, &DVR::CameraBase::sizeText);
    category("FPS", kLocal, &DVR::CameraBase::frameRateText);
    category("FPS[Network]", kNetwork, &DVR::CameraBase::frameRateText);
    category("Quality", kLocal, &DVR::CameraBase::qualityText);
    category("Quality[Network]", kNetwork, &DVR::CameraBase::qualityText);
    category("Pre Record", kLocal, &DVR::CameraBase::preAlarmText);
    category("Post Record", kLocal, &DVR::CameraBase::postAlarmText);
    return sheet;
}

std::string linkCameraText(const DVR::AlarmIn& input, int cameraCount) {
    std::string text;
    // The smaller count keeps the index inside linkCamera. With flags 1, 0, 1 and a camera count
    // of 2 the text is "1 "; each number, the last one too, is followed by a blank.
    const int count = std::min<int>(cameraCount, int(input.linkCamera.size()));
    for (int i = 0; i < count; ++i)
        if (input.linkCamera[size_t(i)]) text += std::to_string(i + 1) + " ";
    return text;
}

PropertySheet alarmInProperties(const DVR::AlarmIn& input, int cameraCount) {
    return {{input.name,
             {{"Type", input.typeText()}, {"Link Camera", linkCameraText(input, cameraCount)}}}};
}

PropertySheet alarmOutProperties(const DVR::AlarmOut& output) {
    return {{output.name, {{"Duration", DVR::postAlarmText(output.duration)}}}};
}

PropertySheet mapProperties(const MapFacts& map) {
    PropertySheet sheet;
    sheet.push_back({"Map", {{"Name", map.name}, {"Path", map.imagePath}}});
    // Each item becomes a category of its own, in item order, so two cameras give two "Camera"
    // categories. Camera and AlarmOut categories end in an empty row.
    for (const MapItemFacts& item : map.items) {
        const std::string number = std::to_string(item.number);
        switch (item.kind) {
            case MapItemFacts::Kind::Camera:
                sheet.push_back({"Camera",
                                 {{"Server Name", item.serverName},
                                  {"No", number},
                                  {"Name", item.cameraName},
                                  {"", ""}}});
                break;
            case MapItemFacts::Kind::AlarmIn: {
                PropertyCategory c{"AlarmIn", {{"Server Name", item.serverName}, {"No", number}}};
                if (item.alarmIn) {
                    c.rows.push_back({"Type", item.alarmIn->typeText()});
                    c.rows.push_back(
                        {"Link Camera", linkCameraText(*item.alarmIn, item.cameraCount)});
                }
                sheet.push_back(c);
                break;
            }
            case MapItemFacts::Kind::AlarmOut:
                sheet.push_back(
                    {"AlarmOut", {{"Server Name", item.serverName}, {"No", number}, {"", ""}}});
                break;
        }
    }
    return sheet;
}

PropertySheet paneProperties(int monitor, int pane) {
    // Monitor 0 shows ID 2, while the pane number is shown unchanged.
    return {{"Monitor", {{"ID", std::to_string(monitor + 2)}}},
            {"Pane", {{"ID", std::to_string(pane)}}}};
}

}  // namespace events
