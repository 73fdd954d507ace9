/*
 * Reads each audio message as a fixed part and then as many bytes as it announces, into one buffer
 * reused for the next message.
 */
#include "protocol/AudioSocketClient.h"

#include "protocol/MessageTypes.h"

AudioSocketClient::AudioSocketClient()
    : SecondarySocketClient("AudioSocketClient"), data_(protocol::kAudioDataCapacity, 0) {}

AudioSocketClient::~AudioSocketClient() {
    // The connection thread uses data_ and this class's dispatch, so it has to end here; by the
    // base destructor both are gone.
    stop();
    wait();
}

// Connection thread.
bool AudioSocketClient::dispatch(const protocol::MessageHeader& header) {
    if (header.type != protocol::type::kAudioData) {
        return unexpectedType(header);
    }
    auto r = receiver().receiveFixed(protocol::kAudioDataBody);
    if (!r) return false;
    AudioHeader audio;
    audio.status = header.status;
    audio.value = r->u8();
    for (auto& f : audio.fields)
        f = r->u32be();
    audio.length = r->u32be();
    // The length comes from the message, so the buffer's capacity goes along as its limit.
    if (!receiver().receiveVariable(header.type, data_.data(), audio.length,
                                    protocol::kAudioDataCapacity))
        return false;
    if (audio.length != 0) onAudioData(audio, data_.data(), audio.length);
    return true;
}
