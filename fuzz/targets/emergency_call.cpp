// An emergency call's text read against a server's emergency settings (server
// type, camera count and per-camera reactions from its configuration): a call
// is refused or names a channel of 1 to 16 and cameras of the server only.
#include "FuzzSupport.h"
#include "protocol/EmergencyCall.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    protocol::EmergencyContext context;
    const uint8_t selector = in.u8();
    static const char* const kTypes[] = {"PNL_4100", "Marrowind", "None", ""};
    context.serverType = kTypes[selector & 3];
    context.cameraCount = int(int8_t(in.u8()));
    for (auto& s : context.settings) {
        s.layout = int(int32_t(in.u32()));
        s.popup = in.u8() & 1;
    }
    const uint16_t code = (selector & 4) ? in.u16() : (selector & 8 ? 120 : 119);
    const std::string text = in.text(in.remaining());
    auto call = protocol::parseEmergencyCall(code, text, context);
    if (!call) return 0;
    if (call->channel < 1 || call->channel > 16) fuzz::fail("emergency channel out of range");
    for (int camera : call->cameras)
        if (camera < 0 || camera >= 16 || camera >= context.cameraCount)
            fuzz::fail("emergency camera outside the server");
    return 0;
}
