// Writes the seed corpora of the fuzz targets into the folder named on the
// command line (fuzz/corpus): the recorder's messages from the simulator's
// builders, pictures and sound from its encoders, GOP blocks and headers from
// the media classes, and the settings files from the program's own writers.
// Run by fuzz/make-corpus; the files are kept in the tree.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "config/Config.h"
#include "config/DefaultDocument.h"
#include "display/ViewLayoutFile.h"
#include "dvrsim/ArchiveMessages.h"
#include "dvrsim/ChannelMedia.h"
#include "dvrsim/JpegEncoder.h"
#include "dvrsim/Messages.h"
#include "dvrsim/Picture.h"
#include "emap/CMapGroup.h"
#include "emap/MapServers.h"
#include "foundation/ByteIO.h"
#include "foundation/IniFile.h"
#include "media/CGop.h"
#include "media/CodeTables.h"
#include "model/PaneOptions.h"
#include "model/ServerRegistry.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// Folder that put() writes under. main() sets it from the command line before the first seed is
// made, because put() joins it to each target's name.
fs::path root;
// Counts the files put() got past its stream check, for the line main() prints at the end.
int written = 0;

// Stores one seed as root/target/name, making the target's folder when needed. A second run
// replaces files of the same name but leaves others alone, so a renamed seed's old file stays
// until it is deleted by hand.
void put(const std::string& target, const std::string& name, const Bytes& bytes) {
    fs::create_directories(root / target);
    std::ofstream out(root / target / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // This also catches a file that did not open, since writing to an unopened stream leaves it in
    // a failed state. The whole run stops here, as a corpus with gaps would be easy to overlook.
    if (!out) {
        fprintf(stderr, "cannot write %s/%s\n", target.c_str(), name.c_str());
        exit(1);
    }
    ++written;
}

// Takes the length from the string rather than from a terminator, so zero bytes inside the text
// are kept.
void putText(const std::string& target, const std::string& name, const std::string& text) {
    put(target, name, Bytes(text.begin(), text.end()));
}

void append(Bytes& a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
}

// Reads back a file that one of the program's writers made in the scratch folder. A file that
// cannot be opened gives empty bytes, not an error, so the save before it has to have worked.
Bytes fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// ---- media ---------------------------------------------------------------

struct Frame {
    // The coding is kept beside the header because it travels separately: frameInput() turns it
    // into the selector byte, and liveFrameMessage() puts it in the message's own header.
    uint16_t coding = 0;
    CDataHdr hdr;
    Bytes payload;
};

// Builds a header whose times follow from the index, so the frames of a run move forward in order.
// Index 2 gives 80000 microseconds after `second` and a ts of 1002. `size` has to be the final
// payload length, with any sound included.
CDataHdr frameHeader(uint8_t type, uint8_t res, uint32_t size, uint32_t second, uint16_t index) {
    CDataHdr h;
    h.setCh(1);
    h.setType(type);
    h.setRes(res);
    h.setIps(1);
    h.setFrameIdx(index);
    h.setSize(size);
    h.setTime(second, 40000u * index);
    h.setTs(1000u + index);
    return h;
}

// How the seed pictures are drawn: the simulator's channel picture (12 KB a
// key frame), or a plain one of a flat background and a small block that
// moves (a few hundred bytes), so that a whole run of frames fits in the few
// KB the frame path's target is fuzzed with.
enum class Drawing { kChannel, kPlain };

// Draws picture number `frame`, counted from 0. `frames` matters only to the channel picture.
void drawPicture(Drawing drawing, dvrsim::Picture* p, int channel, int frame, int frames) {
    if (drawing == Drawing::kChannel) {
        dvrsim::drawChannelPicture(p, channel, frame, frames);
        return;
    }
    dvrsim::fillRect(p, 0, 0, p->width, p->height, 90, 110, 150);
    // The block moves 48 pixels a frame and is 32 wide, so its places do not overlap: x is 32, 80
    // and 128 for frames 0 to 2. All three lie well inside the 352-pixel width.
    dvrsim::fillRect(p, 32 + 48 * frame, 96, 32, 32, 230, 128, 128);
}

// Three H.264 frames (key, P, P) of 352 x 240 (resolution code 2) in coding
// 0 or 5, from the simulator's encoder.
std::vector<Frame> h264Frames(int coding, bool withAudio, Drawing drawing = Drawing::kChannel) {
    // The encoder fills payloads and key side by side: key[i] tells whether payloads[i] is a key
    // frame.
    std::vector<Bytes> payloads;
    std::vector<bool> key;
    std::string error;
    // The last argument is the number of pictures in the run and has to agree with the count asked
    // of the encoder below.
    auto draw = [drawing](dvrsim::Picture* p, int i) { drawPicture(drawing, p, 1, i, 3); };
    if (!dvrsim::encodeH264Payloads(coding, 352, 240, 15, 3, 3, draw, &payloads, &key, &error)) {
        fprintf(stderr, "H.264: %s\n", error.c_str());
        exit(1);
    }
    std::vector<Frame> frames;
    for (size_t i = 0; i < payloads.size(); ++i) {
        Frame f;
        f.coding = uint16_t(coding);
        f.payload = payloads[i];
        uint8_t type = key[i] ? media::kFrameKey : media::kFrameP;
        if (withAudio) {
            type |= media::kFrameAudio;
            if (coding == 5) {
                // The first 64 bytes are left out of the padding sum, and the sound goes after the
                // padded end. The payload must hold at least 64 bytes, because the subtraction is
                // unsigned and would wrap to a huge size.
                f.payload.resize(64 + dvrsim::codingFivePaddedSize(f.payload.size() - 64), 0);
                f.payload.insert(f.payload.end(), 96, 0x55);  // two G.723 pieces
            } else {
                // Sets the low four bits of the first byte to 1 and keeps the high four, so 0x50
                // would become 0x51. The sound then follows the picture without padding, unlike
                // coding 5.
                f.payload[0] = uint8_t((f.payload[0] & 0xF0) | 1);
                f.payload.insert(f.payload.end(), 1024, 0x11);  // one IMA block run
            }
        }
        // The header comes last because the size must cover the padding and sound added above. The
        // frame index is the place in the run, and all frames share the same whole second.
        f.hdr = frameHeader(type, 2, uint32_t(f.payload.size()), 1700000000, uint16_t(i));
        frames.push_back(f);
    }
    return frames;
}

// One coding-4 frame of 352 x 240: the 64-byte picture header, then the scan.
Frame jpegFrame(int quality, Drawing drawing = Drawing::kChannel) {
    dvrsim::Picture picture;
    picture.allocate(352, 240);
    drawPicture(drawing, &picture, 2, 0, 1);
    Bytes scan;
    std::string error;
    if (!dvrsim::encodeJpegScan(picture, quality, &scan, &error)) {
        fprintf(stderr, "JPEG: %s\n", error.c_str());
        exit(1);
    }
    Frame f;
    f.coding = 4;
    f.payload.assign(64, 0);
    // The picture's size is given in units of 16 pixels, height first: 240 / 16 = 15 and 352 / 16
    // = 22. Both sides must be multiples of 16 for this to be exact.
    f.payload[4] = 240 / 16;
    f.payload[5] = 352 / 16;
    // The quality has to be the one the scan was encoded with. main() also reads this byte back to
    // name the jpeg_rebuild seeds, quality2 and quality1.
    f.payload[48] = uint8_t(quality);
    append(f.payload, scan);
    f.hdr = frameHeader(media::kFrameKey, 2, uint32_t(f.payload.size()), 1700000000, 0);
    return f;
}

// A document of some records of a whole one, each with all its keys.
Zu::IniFile recordsOf(const Zu::IniFile& whole, std::initializer_list<std::string> sections) {
    // Each section asked for must exist in `whole`, since it is looked up with at() and not
    // skipped when absent.
    Zu::IniFile part;
    for (const std::string& section : sections)
        for (const auto& [key, value] : whole.sections().at(section))
            part.setString(section, key, value);
    return part;
}

// The selector of the payload targets' input for a coding.
uint8_t selectorOf(uint16_t coding) {
    switch (coding) {
        case 0:
            return 0;
        case 1:
            return 1;
        case 2:
            return 2;
        case 4:
            return 3;
        default:
            return 4;
    }
}

// Gives the header in the serialized form that takeFrame() reads byte by byte and hands to
// parse(), so the buffer must be exactly kSize long.
Bytes headerBytes(const CDataHdr& h) {
    Bytes b(CDataHdr::kSize);
    h.serialize(b.data());
    return b;
}

// selector, flags, header, payload: the input of payload_split.
Bytes frameInput(const Frame& f) {
    // The flag byte is 0, so takeFrame() keeps the size written in the header instead of replacing
    // it with the payload's length. The frames built here already carry the right size.
    Bytes b{selectorOf(f.coding), 0};
    append(b, headerBytes(f.hdr));
    append(b, f.payload);
    return b;
}

// One setup byte for the run, then each frame behind a two-byte length. Callers give the same run
// different setup bytes to get several seeds from it.
Bytes frameRun(uint8_t setup, const std::vector<Frame>& frames) {
    Bytes b{setup};
    for (const Frame& f : frames) {
        // The length is that of the payload alone, without the selector, flag byte and header, and
        // goes low byte first: 12288 bytes (0x3000) become 00 30. Two bytes can hold at most
        // 65535.
        b.push_back(uint8_t(f.payload.size()));
        b.push_back(uint8_t(f.payload.size() >> 8));
        append(b, frameInput(f));
    }
    return b;
}

// A compact GOP block of the frames (payloads cut to `cut` bytes, 0 for all).
Bytes compactBlock(const std::vector<Frame>& frames, size_t cut) {
    // The block must be sized before it is filled, so the kept payload lengths are summed first.
    // Three long frames cut to 64 bytes need kPayloadOffset + 192. With no frames only the offset
    // is left.
    size_t total = CGop::kPayloadOffset;
    for (const Frame& f : frames)
        total += cut ? std::min(cut, f.payload.size()) : f.payload.size();
    CGop gop(total);
    for (const Frame& f : frames) {
        // The cut is made on a copy of the header, so the caller's frames stay whole for other
        // seeds. Lowering its size keeps each header in step with the bytes reckoned into the
        // total.
        CDataHdr h = f.hdr;
        if (cut && h.size() > cut) h.setSize(uint32_t(cut));
        gop.add(h, f.payload.data(), f.payload.size());
    }
    Bytes block(gop.data(), gop.data() + gop.dataPos());
    // The compact header is written over the start of the copy, so it must come after the copy and
    // after the last add(), when the header knows all frames.
    gop.header().serializeCompact(block.data());
    return block;
}

// Makes the padded form out of the compact one, so both seeds hold the same frames with the same
// cut. It relies on fromCompactBlock() accepting what compactBlock() made.
Bytes paddedBlock(const std::vector<Frame>& frames, size_t cut) {
    Bytes compact = compactBlock(frames, cut);
    auto gop = CGop::fromCompactBlock(compact.data(), compact.size());
    Bytes block(CGop::kPaddedPayloadOffset, 0);
    gop->header().serialize(block.data());
    for (int i = 0; i < gop->frameCount(); ++i) {
        CDataHdr h;
        const uint8_t* payload = nullptr;
        gop->frame(i, &h, &payload);
        // Slot 0 holds the GOP header, so frame i goes to slot i + 1. The address is taken from
        // block.data() anew for each frame because the insert below may move the buffer.
        h.serialize(block.data() + CGop::kPaddedSlotSize * size_t(i + 1));
        block.insert(block.end(), payload, payload + h.size());
    }
    return block;
}

// ---- messages ------------------------------------------------------------

Bytes liveFrameMessage(const Frame& f) {
    dvrsim::msg::LiveFrameHeader h;
    h.frameRateCode = 1;
    h.channel = f.hdr.ch();
    h.typeBits = f.hdr.type();
    h.resolutionCode = f.hdr.res();
    h.coding = f.coding;
    h.seconds = f.hdr.timeSeconds();
    h.microseconds = f.hdr.timeMicroseconds();
    Bytes out;
    dvrsim::msg::appendLiveFrame(out, h, f.payload.data(), f.payload.size(), nullptr, 0);
    return out;
}

// The last number is the same one the conn_event target hands to connect().
Bytes login(bool accepted = true, uint8_t refusal = 0) {
    return dvrsim::msg::loginResult("admin", accepted, refusal, 0x01020304);
}

// pnlText(4, true) gives "EMERGENCY D0101-H1203,CAM(04),START".
std::string pnlText(int channel, bool started) {
    char t[160];
    snprintf(t, sizeof t, "EMERGENCY D%04d-H%04d,CAM(%02d),%s", 101, 1203, channel,
             started ? "START" : "END");
    return t;
}

// marrowindText(4, false) gives "Emergency Call Finish(101)Dong,U(1203)Ho,Channel(04)". The
// building and flat numbers are the same as in pnlText(), but without leading zeros.
std::string marrowindText(int channel, bool started) {
    char t[160];
    snprintf(t, sizeof t, "Emergency Call %s(%d)Dong,U(%d)Ho,Channel(%02d)",
             started ? "Start" : "Finish", 101, 1203, channel);
    return t;
}

// ---- files ---------------------------------------------------------------

class TwoServers : public MapServers {
  public:
    bool empty() const override { return false; }
    int idOf(const std::string& name) const override {
        return name == "DVR1" ? 1 : name == "DVR 2" ? 2 : -1;
    }
    std::string nameOf(int id) const override {
        return id == 1 ? "DVR1" : id == 2 ? "DVR 2" : std::string();
    }
    Limits limits(int id) const override {
        Limits l;
        if (id == 1) l = {16, 16, 4};
        if (id == 2) l = {4, 4, 1};
        return l;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: veyra-fuzz-corpus CORPUS-FOLDER\n");
        return 2;
    }
    root = argv[1];
    // The process id in the name keeps two runs at the same time from sharing a folder. It is
    // needed because the settings writers save to a path and not into memory.
    const fs::path scratch =
        fs::temp_directory_path() / ("veyra-corpus-" + std::to_string(getpid()));
    fs::create_directories(scratch);

    // Media.
    const auto h264 = h264Frames(0, false);
    const auto h264Audio = h264Frames(2, true);
    const auto slices = h264Frames(5, false);
    const auto slicesAudio = h264Frames(5, true);
    const Frame jpeg = jpegFrame(2);
    const Frame jpegFine = jpegFrame(1);

    for (const auto* run : {&h264, &h264Audio, &slices, &slicesAudio}) {
        // The name is made of the coding and the audio mark, such as coding5-audio. Each run needs
        // its own pair, or a later one would overwrite an earlier one's files.
        const std::string n = "coding" + std::to_string(run->front().coding) +
                              (run->front().hdr.hasAudio() ? "-audio" : "");
        put("payload_split", n, frameInput(run->front()));
        put("frame_path", n, frameRun(0x14, *run));
        put("frame_path", n + "-recorded", frameRun(0x05, *run));
    }
    put("payload_split", "coding4", frameInput(jpeg));
    put("frame_path", "coding4", frameRun(0x00, {jpeg, jpegFine}));
    // The codings run 0, 4, 5, 0. The last frame is the second picture of the first run, so it
    // comes after two frames of other codings.
    put("frame_path", "coding-switch", frameRun(0x06, {h264[0], jpeg, slices[0], h264[1]}));
    // The same runs of plain pictures: whole runs within the target's 4 KB.
    {
        const auto plain = h264Frames(0, false, Drawing::kPlain);
        const auto plainAudio = h264Frames(2, true, Drawing::kPlain);
        const auto plainSlices = h264Frames(5, false, Drawing::kPlain);
        const auto plainSlicesAudio = h264Frames(5, true, Drawing::kPlain);
        for (const auto* run : {&plain, &plainAudio, &plainSlices, &plainSlicesAudio}) {
            const std::string n = "plain-coding" + std::to_string(run->front().coding) +
                                  (run->front().hdr.hasAudio() ? "-audio" : "");
            put("frame_path", n, frameRun(0x14, *run));
            put("frame_path", n + "-recorded", frameRun(0x05, *run));
        }
        const Frame plainJpeg = jpegFrame(2, Drawing::kPlain);
        put("frame_path", "plain-coding4",
            frameRun(0x00, {plainJpeg, jpegFrame(1, Drawing::kPlain)}));
        put("frame_path", "plain-coding-switch",
            frameRun(0x06, {plain[0], plainJpeg, plainSlices[0], plain[1]}));
    }
    for (const Frame* f : {&jpeg, &jpegFine}) {
        Bytes b{0x01, 0, 0, 0};  // the frame path's capacity
        append(b, frameInput(*f));
        put("jpeg_rebuild", "quality" + std::to_string(f->payload[48]), b);
    }
    {
        // The capacity goes low byte first: 0x10 in the second byte is 16 * 256.
        Bytes b{0x00, 0x10, 0, 0};  // a capacity of 4096: too small
        append(b, frameInput(jpeg));
        put("jpeg_rebuild", "small-capacity", b);
    }

    // Frame and GOP headers.
    put("frame_header", "frame", headerBytes(h264[0].hdr));
    {
        Bytes block = compactBlock(h264, 64);
        put("frame_header", "gop-compact", Bytes(block.begin(), block.begin() + 52));
        // The same GOP header in its other written form: the block is read back and the header
        // written with serialize() instead of serializeCompact().
        Bytes buffer(52);
        CGop::fromCompactBlock(block.data(), block.size())->header().serialize(buffer.data());
        put("frame_header", "gop-buffer", buffer);
        put("gop_compact", "h264-cut", block);
        put("gop_compact", "h264-audio-cut", compactBlock(h264Audio, 200));
        put("gop_compact", "slices-cut", compactBlock(slices, 100));
        put("gop_compact", "empty", compactBlock({}, 0));
        put("gop_padded", "h264-cut", paddedBlock(h264, 64));
        put("gop_padded", "slices-cut", paddedBlock(slices, 100));
    }

    // Event notices and emergency calls.
    {
        using dvrsim::msg::eventNotice;
        put("event_notice", "motion", eventNotice(0, 0x0001, 1700000000, 0, "3"));
        put("event_notice", "log",
            eventNotice(2, 17, 1700000000, 5, "Disk full. Recording stopped"));
        // Two notices in one input, so that reading goes on past the first. The second also
        // carries three extra bytes after its text.
        Bytes two = eventNotice(1, 119, 1700000000, 0, pnlText(4, true));
        append(two, eventNotice(1, 120, 1700000000, 0, marrowindText(4, false), Bytes{1, 2, 3}));
        put("event_notice", "emergency", two);
        for (int type = 0; type < 2; ++type) {
            // A type byte, a count of 16 and sixteen settings of five bytes, 82 bytes before the
            // text. Setting 5 is 01 00 00 00 01: 5 % 4 = 1, and 5 is odd. The count must match the
            // loop.
            Bytes b{uint8_t(type), 16};
            for (int i = 0; i < 16; ++i) {
                Bytes s{uint8_t(i % 4), 0, 0, 0, uint8_t(i & 1)};
                append(b, s);
            }
            const std::string text = type == 0 ? pnlText(6, true) : marrowindText(6, true);
            b.insert(b.end(), text.begin(), text.end());
            put("emergency_call", type == 0 ? "pnl-4100" : "marrowind", b);
        }
    }

    // Connections.
    {
        using namespace dvrsim::msg;
        ServerDescription d;
        d.name = "DVR-FUZZ";
        d.firmware = "1.2.3";
        // The document's own reader has a target of its own (config_document):
        // here a short document of the records the client reads first (and
        // the end marker) carries the session through type 6 in 2 KB instead
        // of 60, so that the fuzzer spends its time on the messages.
        Zu::IniFile whole;
        whole.parse(DVR::defaultDocumentText(6));
        const Zu::IniFile shortDocument =
            recordsOf(whole, {"CONFIG", "SYSTEM", "CAMERA+1", "ZENDFLAG"});
        // The command connection's seeds open with the server description and then the login
        // result, while the live, event, audio and backup seeds start at the login result.
        Bytes session = serverDescription(d);
        append(session, login());
        append(session, configuration(shortDocument.toText()));
        append(session, alarmOutState(0, 1));
        append(session, alarmInState(3, 1));
        append(session, eventNotice(0, 1, 1700000000, 0, "2"));
        append(session, headerOnly(9));
        append(session, headerOnly(10));
        append(session, oneByte(8, 0, 1));
        append(session, serverText("Max connection exceed"));
        put("conn_command", "session", session);

        Bytes search = serverDescription(d);
        append(search, login());
        append(search, calendarReply(2024, 5));
        append(search, minuteMapReply(1, 2024, 5, 17));
        // Noon on the day the minute map above was made for, so the replies of this search agree
        // with one another.
        const uint16_t position[6] = {2024, 5, 17, 12, 0, 0};
        append(search, searchStartReply(0, position, false));
        append(search, searchDataReply(0, 1, compactBlock(h264, 100)));
        // After a block with frames comes a reply without data, to reach the handling of an empty
        // block.
        append(search, searchDataReply(0, 1, Bytes{}));
        append(search, oneByte(50, 0, 1));
        put("conn_command", "search", search);

        Bytes refused = serverDescription(d);
        append(refused, login(false, 1));
        put("conn_command", "refused", refused);

        // One stream with frames of codings 0, 5 and 4, the middle ones with sound, so the coding
        // changes while the connection stays open.
        Bytes live = login();
        for (const auto* run : {&h264, &slicesAudio})
            for (const Frame& f : *run)
                append(live, liveFrameMessage(f));
        append(live, liveFrameMessage(jpeg));
        put("conn_live", "frames", live);
        Bytes oneLive = login();
        append(oneLive, liveFrameMessage(h264Audio[0]));
        put("conn_live", "audio", oneLive);

        Bytes events = login();
        append(events, eventNotice(0, 3, 1700000000, 0, "1"));
        append(events, eventNotice(1, 119, 1700000000, 0, pnlText(2, true)));
        append(events, eventNotice(1, 120, 1700000000, 0, marrowindText(2, false)));
        append(events, alarmInState(1, 1));
        append(events, alarmOutState(2, 0));
        put("conn_event", "notices", events);

        Bytes audio = login();
        Bytes sound(480, 0x33);
        append(audio, audioData(0, 1700000000, 0, 8000, sound.data(), sound.size()));
        // A sound block of length zero right after a full one.
        append(audio, audioData(1, 1700000000, 0, 8000, nullptr, 0));
        put("conn_audio", "blocks", audio);

        Bytes backup = login();
        // The 2 announces the entries that the loop adds, so both must change together. Each entry
        // is five 32-bit numbers; the second is 2, 1002, a start and an end 600 seconds apart, and
        // 5000.
        Bytes list = backupList(0, 2);
        for (uint32_t i = 1; i <= 2; ++i) {
            Zu::ByteWriter w(list);
            w.u32be(i);
            w.u32be(1000 + i);
            w.u32be(1700000000);
            w.u32be(1700000600);
            w.u32be(5000);
        }
        append(backup, list);
        // The numbers 1, 1001 and 5000 repeat the first entry of the list. The 5000 and 300 bytes
        // added next must match the two lengths given here, or the list message after them would
        // start at the wrong place.
        append(backup, backupFile(0, 1, 1001, 5000, 300));
        backup.insert(backup.end(), 5000, 0x42);
        backup.insert(backup.end(), 300, 0x24);
        append(backup, backupList(1, 0));
        put("conn_backup", "files", backup);

        Bytes answer = serverDescription(d);
        put("discovery", "answer", answer);
        // The same answer broken off after ten bytes. The whole answer must be at least that long.
        put("discovery", "short", Bytes(answer.begin(), answer.begin() + 10));
    }

    // The configuration document and the INI store.
    {
        const std::string document = DVR::defaultDocumentText(6);
        putText("config_document", "model6", document);
        putText("config_document", "model1-pal",
                DVR::defaultDocumentText(1, DVR::DefaultDocumentOptions{"Shop", 1, {}}));
        // A short document of a few records, quicker to mutate than a whole one.
        Zu::IniFile whole;
        whole.parse(document);
        putText("config_document", "few-records",
                recordsOf(whole, {"CONFIG", "NETSERVER", "SYSTEM", "ZENDFLAG"}).toText());
        // One record of each kind (the first camera's, alarm's...) with the
        // end marker: small documents whose mutations reach into one record's
        // fields instead of spreading over 200 records.
        std::set<std::string> kinds;
        for (const auto& [section, keys] : whole.sections()) {
            // The kind is the section's name without its digits: CAMERA+1 and CAMERA+2 both become
            // "CAMERA+", and only the first one met gets a file.
            std::string kind;
            for (char c : section)
                if (!std::isdigit(static_cast<unsigned char>(c))) kind += c;
            // The end marker gets no file of its own because recordsOf() below adds it to every
            // document.
            if (section == "ZENDFLAG" || !kinds.insert(kind).second) continue;
            std::string file = "record-";
            // Only letters, digits and underscores go into the file name, so "CAMERA+" is stored
            // as record-CAMERA.
            for (char c : kind)
                if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') file += c;
            putText("config_document", file, recordsOf(whole, {section, "ZENDFLAG"}).toText());
        }
        putText("ini_store", "document", document);
        // Starts with the UTF-8 byte order mark and mixes keys with and without spaces around the
        // equals sign. The bracket also ends the last hex escape, which would otherwise swallow a
        // following hex digit.
        putText("ini_store", "small", "\xEF\xBB\xBF[a]\nk = v\n# note\n[b]\nx=1\n");
    }

    // Settings files, through the program's writers.
    {
        const std::string p = (scratch / "serverList.ini").string();
        model::ServerRecord a{"DVR1", "127.0.0.1", 5000, "admin", "1234", true};
        // Differs from the first record in each field, and has spaces in its name and password.
        model::ServerRecord b{"Shop front", "10.0.0.7", 6000, "user", "pass word", false};
        model::ServerRegistry::save(p, {a, b});
        put("server_list", "two", fileBytes(p));

        model::PaneOptions options;
        options.useDirectDraw = true;
        options.cameraNameColor = 0x3080FF;
        options.defaultPaneLayoutFile[0] = "Lobby.lay";
        const std::string o = (scratch / "options.ini").string();
        options.save(o);
        put("pane_options", "options", fileBytes(o));

        // Written by hand, cell by cell in rows. In the 3x3 layout the number 1 fills the upper
        // left 2 x 2 cells, leaving 2 to 6 one cell each, so count is 6. In the 4x4 layout 1 fills
        // the two upper rows and 2 to 9 the rest, so count is 9.
        putText("pane_layout", "pane",
                "[Big left]\nlayout = 3x3\ndata = 1 1 2 1 1 3 4 5 6\ncount = 6\n"
                "[Wide]\nlayout = 4x4\ndata = 1 1 1 1 1 1 1 1 2 3 4 5 6 7 8 9\ncount = 9\n");

        ViewLayoutFile::Content content;
        content.layout = 3;
        content.panes = {{0, "DVR1", 0}, {1, "Shop front", 15}, {4, "DVR1", 3}};
        const std::string l = (scratch / "Lobby.lay").string();
        ViewLayoutFile::write(l, content);
        put("view_layout", "lobby", fileBytes(l));

        TwoServers servers;
        CMapGroup group;
        // The group takes ownership of the map; the pointer that comes back is used only to add
        // items while the group lives.
        auto* first = group.append(std::make_unique<CMapInfo>("Ground floor", "/maps/ground.png"));
        first->addItem(CMapCameraItem(1, 3, 120, 80, 4));
        first->addItem(CMapAlarmInItem(1, 2, 10, 20));
        auto* second = group.append(std::make_unique<CMapInfo>("Yard", "/maps/yard.png"));
        second->addItem(CMapAlarmOutItem(2, 0, 300, 200));
        second->addItem(CMapCameraItem(2, 1, 5, 5, 12));
        const std::string m = (scratch / "group.map").string();
        group.save(m, servers);
        put("map_group", "two-maps", fileBytes(m));
    }

    // Comes after the last fileBytes(), since the settings seeds are read back from this folder.
    fs::remove_all(scratch);
    printf("%d seed files written to %s\n", written, root.c_str());
    return 0;
}
