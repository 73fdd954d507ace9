#include "protocol/AudioSocketClient.h"

#include <cstdio>

#include "protocol/MessageTypes.h"

AudioSocketClient::AudioSocketClient()
    : SecondarySocketClient("AudioSocketClient"), data_(protocol::kAudioDataCapacity, 0) {}

AudioSocketClient::~AudioSocketClient() {
    stop();
    wait();
}

// Connection thread.
bool AudioSocketClient::dispatch(const protocol::MessageHeader& header) {
    if (header.type != protocol::type::kAudioData) {
        printf("AudioSocketClient::run unexpected message type:%d; ending the connection\n",
               int(header.type));
        return false;
    }
    uint8_t body[protocol::kAudioDataBody];
    if (!receiver().receive(body, sizeof body)) return false;
    Zu::ByteReader r(body, sizeof body);
    AudioHeader audio;
    audio.status = header.status;
    audio.value = r.u8();
    for (auto& f : audio.fields)
        f = r.u32be();
    audio.length = r.u32be();
    if (!receiver().receiveVariable(header.type, data_.data(), audio.length,
                                    protocol::kAudioDataCapacity))
        return false;
    if (audio.length != 0) onAudioData(audio, data_.data(), audio.length);
    return true;
}
