#include "protocol/PtzRequests.h"

#include <array>
#include <cstdio>

#include "protocol/SocketClient.h"

namespace protocol {

bool sendPtzMove(SocketClient& client, uint8_t channel, uint8_t command, uint8_t value,
                 uint8_t speed, int* written) {
    auto send = [&](uint8_t code, const std::array<uint8_t, 10>& block) {
        if (!client.sendPtz(channel, code, block)) return false;
        if (written) ++*written;
        return true;
    };
    std::array<uint8_t, 10> block{};
    if (!send(1, block)) return false;
    if (command == 1) return true;
    if (value != 0) block[0] = value;
    switch (command) {
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
            block[0] = speed;
            block[1] = speed;
            break;
        case 10:
        case 11:
        case 12:
        case 13:
            block[0] = speed;
            if (!send(command <= 11 ? 16 : 17, block)) return false;
            break;
        case 14:
        case 15:
            block[0] = speed;
            break;
        case 20:
        case 21:
        case 22:
        case 28:
        case 29:
        case 30:
            break;
        default:
            printf("ServerSession::ptzMove Unsupported PTZ command : %d\n", int(command));
            return false;
    }
    return send(command, block);
}

}  // namespace protocol
