/*
 * Records what the playback control asks for and shows, and builds the GOP blocks a test feeds it.
 * The fakes append to vectors under a mutex and hand out copies, so a test can go through a result
 * while calls from another thread still arrive. Both block makers start from the same CGop and
 * differ only in how they lay out its headers in front of the payloads.
 */
#include "PlaybackFakes.h"

#include <cstdio>

#include "media/CGop.h"
#include "media/CGopHdr.h"

namespace pbtest {

// Takes the lock itself, and the mutex is not recursive, so a caller must not already hold it.
void FakeRequests::add(const std::string& s) {
    std::lock_guard<std::mutex> g(lock_);
    log_.push_back(s);
}

// The request is logged even when failStop makes it report failure, so a test can still count the
// attempt.
bool FakeRequests::sendSearchStop() {
    add("stop");
    return !failStop;
}

bool FakeRequests::sendSearchStart(uint8_t kind, const Zu::DateTime& position, bool backward) {
    char text[64];
    snprintf(text, sizeof text, "start %d %s %02d:%02d:%02d", kind, backward ? "B" : "F",
             position.hour(true), position.minute(true), position.second(true));
    add(text);
    return true;
}

bool FakeRequests::sendSearchDataRequest(uint8_t direction) {
    add(direction ? "data B" : "data F");
    return true;
}

bool FakeRequests::sendSearchDataRequest(uint8_t direction, uint8_t channel) {
    add(std::string(direction ? "data B " : "data F ") + std::to_string(channel));
    return true;
}

bool FakeRequests::sendSearchSpeed(uint8_t kind) {
    add("speed " + std::to_string(kind));
    return true;
}

std::vector<std::string> FakeRequests::log() const {
    std::lock_guard<std::mutex> g(lock_);
    return log_;
}

void FakeRequests::clear() {
    std::lock_guard<std::mutex> g(lock_);
    log_.clear();
}

// Matches only at the start of an entry: "data F" counts both "data F" and "data F 2", and an
// empty prefix counts the whole log.
int FakeRequests::count(const std::string& prefix) const {
    std::lock_guard<std::mutex> g(lock_);
    int n = 0;
    for (const auto& s : log_)
        n += s.rfind(prefix, 0) == 0;
    return n;
}

void FakeOutput::putFrame(int paneIndex, uint16_t coding, const CDataHdr& hdr, uint8_t* payload,
                          size_t length) {
    std::lock_guard<std::mutex> g(lock_);
    // Only the first payload byte is kept, which for blocks made here is the frame's index; an
    // empty payload is not read and gives 0.
    frames_.push_back({paneIndex, coding, hdr, length, length ? payload[0] : uint8_t(0)});
}

void FakeOutput::statusChanged(const playback::PlaybackStatus& s) {
    std::lock_guard<std::mutex> g(lock_);
    statuses_.push_back(s);
}

void FakeOutput::report(const std::string& text) {
    std::lock_guard<std::mutex> g(lock_);
    reports_.push_back(text);
}

std::vector<ShownFrame> FakeOutput::frames() const {
    std::lock_guard<std::mutex> g(lock_);
    return frames_;
}

std::vector<playback::PlaybackStatus> FakeOutput::statuses() const {
    std::lock_guard<std::mutex> g(lock_);
    return statuses_;
}

std::vector<std::string> FakeOutput::reports() const {
    std::lock_guard<std::mutex> g(lock_);
    return reports_;
}

void FakeOutput::clear() {
    std::lock_guard<std::mutex> g(lock_);
    frames_.clear();
    statuses_.clear();
    reports_.clear();
}

namespace {

std::unique_ptr<CGop> buildGop(uint8_t ch, const std::vector<FrameSpec>& frames) {
    // The buffer size is fixed before any frame is added: three frames of 16 bytes need
    // kPayloadOffset + 48.
    size_t total = CGop::kPayloadOffset;
    for (const auto& f : frames)
        total += f.size;
    auto gop = std::make_unique<CGop>(total);
    for (size_t i = 0; i < frames.size(); ++i) {
        const FrameSpec& f = frames[i];
        CDataHdr h;
        h.setCh(ch);
        h.setType(f.type);
        h.setRes(f.res);
        h.setIps(f.ips);
        h.setTime(f.seconds, f.micros);
        h.setSize(f.size);
        h.setFrameIdx(uint16_t(i));
        // The fill byte wraps at 256, so frame 256 is filled with 0 like frame 0.
        Bytes payload(f.size, uint8_t(i));
        gop->add(h, payload.data(), payload.size());
    }
    return gop;
}

}  // namespace

Bytes compactBlock(uint8_t ch, const std::vector<FrameSpec>& frames, uint16_t event) {
    auto gop = buildGop(ch, frames);
    Bytes block(gop->data(), gop->data() + gop->dataPos());
    CGopHdr h = gop->header();
    h.setEvent(event);
    // Written over the copied front of the block, because the event is set only in the local
    // header h and not in the GOP.
    h.serializeCompact(block.data());
    return block;
}

Bytes paddedBlock(uint8_t ch, const std::vector<FrameSpec>& frames, uint16_t event) {
    auto gop = buildGop(ch, frames);
    Bytes block(CGop::kPaddedPayloadOffset, 0xEE);  // the unread bytes are not zero
    CGopHdr h = gop->header();
    h.setEvent(event);
    h.serialize(block.data());
    for (int i = 0; i < gop->slotsUsed(); ++i) {
        CDataHdr fh;
        gop->frameHeader(i, &fh);
        uint8_t slot[CDataHdr::kSize];
        fh.serialize(slot);
        // Frame 0's header lands at 512, frame 2's at 1536. Just 38 bytes are copied, so the rest
        // of the slot keeps the 0xEE filler and a parser that reads too far gets no zeros.
        std::copy(slot, slot + 38, block.begin() + 512 + 512 * i);
    }
    // The block is exactly kPaddedPayloadOffset long until here, so appending puts the first
    // payload at that offset.
    block.insert(block.end(), gop->data() + CGop::kPayloadOffset, gop->data() + gop->dataPos());
    return block;
}

// A count of 3 gives types 0x01, 0x02, 0x02, and 0 gives an empty list. As the times are equal,
// only the index set in buildGop tells the frames apart.
std::vector<FrameSpec> secondOfFrames(uint32_t seconds, int count, uint8_t res, uint8_t ips) {
    std::vector<FrameSpec> v;
    for (int i = 0; i < count; ++i)
        v.push_back({seconds, 0, uint8_t(i == 0 ? 0x01 : 0x02), res, 16, ips});
    return v;
}

}  // namespace pbtest
