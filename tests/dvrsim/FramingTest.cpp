// The simulator's framing against byte tables written by hand from the
// protocol's message tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dvrsim/Messages.h"

namespace {

using dvrsim::msg::Bytes;

// Every character that is not a hexadecimal digit is dropped before pairing, so the tables can use
// spaces freely to set fields apart: "1A 01" gives the bytes 0x1A and 0x01. Words cannot be mixed
// in, because their letters a to f would count as digits.
Bytes hex(const std::string& text) {
    Bytes out;
    std::string digits;
    for (char c : text)
        if (isxdigit(static_cast<unsigned char>(c))) digits += c;
    // Testing i + 1 rather than i leaves out an unpaired last digit, and an empty text gives no
    // bytes.
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(uint8_t(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return out;
}

// The table is taken by value, so the caller's copy stays as it was. It spares writing long runs
// of zeros by hand: the alarm-input state is 4 written bytes plus 16 zeros, 20 in all.
Bytes withZeros(Bytes b, size_t n) {
    b.insert(b.end(), n, 0);
    return b;
}

struct Case {
    const char* name;
    Bytes built;
    Bytes expected;
};

TEST(Framing, RecorderMessagesMatchTheirByteLayouts) {
    namespace m = dvrsim::msg;
    m::ServerDescription d;
    d.name = "DVR-SIM";
    d.model = 6;
    d.protocolVersion = 1;
    d.port = 5000;
    d.videoStandard = 0;
    d.variant = 5;
    d.firmware = "1.0.0";

    // The one-byte fields all get different values, so two swapped fields show up in the
    // comparison. The seconds have to appear as 5F 5E 10 00 and 999999, which is 0xF423F, as 00 0F
    // 42 3F: most significant byte first.
    m::LiveFrameHeader h;
    h.frameRateCode = 1;
    h.channel = 2;
    h.typeBits = 0x11;
    h.resolutionCode = 10;
    h.coding = 5;
    h.eventBits = 3;
    h.seconds = 0x5F5E1000;
    h.microseconds = 999999;
    Bytes frame;
    const uint8_t video[] = {'A', 'B', 'C'};
    const uint8_t tail[] = {'D', 'E'};
    // The picture and the tail are passed apart but form one payload. The length in the header has
    // to count both, 3 + 2 = 5, and the whole frame is 25 + 5 = 30 bytes.
    m::appendLiveFrame(frame, h, video, 3, tail, 2);

    const uint8_t sound[] = {0xAA};
    const uint16_t position[6] = {2024, 5, 1, 13, 45, 7};
    // Numbers wider than a byte are expected most significant byte first, so port 5000 is 13 88. A
    // length counts what follows it and not the header: the configuration document "[Z]\n" has
    // length 4. The refused login is given the id 77 but has to send zeros in its place.
    const Case cases[] = {
        {"server description", m::serverDescription(d),
         hex("02 00 44 56 52 2D 53 49 4D 00 00 00 00 00 00 00 00 00 00 00 00 00"
             "00 00 00 06  00 01  13 88  00  05  00 00  31 2E 30 2E 30 00 00 00 00 00")},
        {"login accepted", m::loginResult("Admin", true, 0, 0x01020304),
         hex("04 00 41 64 6D 69 6E 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
             "01 00 01 02 03 04")},
        {"login refused, invalid ID", m::loginResult("Admin", false, 2, 77),
         hex("04 00 41 64 6D 69 6E 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
             "00 02 00 00 00 00")},
        {"configuration document", m::configuration("[Z]\n"), hex("06 00 00 00 00 04 5B 5A 5D 0A")},
        {"configuration saved", m::oneByte(m::kConfigSaved, 0, 1), hex("08 00 01")},
        {"keep-alive reply", m::headerOnly(m::kKeepAliveReply), hex("0A 00")},
        {"live frame with audio tail", frame,
         hex("1A 01 02 11 0A 00 05 00 03 5F 5E 10 00 00 0F 42 3F 00 00 00 00 00 00 00 05"
             "41 42 43 44 45")},
        {"event notice", m::eventNotice(0, 1, 0x12345678, 0, "12"),
         hex("52 00 00 00 00 01 12 34 56 78 00 00 00 00 00 00 00 02 00 00 00 00 31 32")},
        {"log notice with a second part", m::eventNotice(1, 100, 1, 9, "Power On.", {7, 8}),
         hex("52 00 00 01 00 64 00 00 00 01 00 00 00 09 00 00 00 09 00 00 00 02"
             "50 6F 77 65 72 20 4F 6E 2E 07 08")},
        {"alarm-output state", m::alarmOutState(2, 1), hex("78 00 02 01")},
        {"alarm-input state", m::alarmInState(15, 1), withZeros(hex("7C 00 0F 01"), 16)},
        {"alarm-output set reply", m::alarmOutSetReply(3, 1, 1), hex("7A 00 03 01 01")},
        {"audio data", m::audioData(3, 1, 2, 16000, sound, 1),
         hex("1C 00 03 00 00 00 01 00 00 00 02 00 00 3E 80 00 00 00 01 AA")},
        {"calendar reply", m::calendarReply(2024, 5), withZeros(hex("2A 00 00 07 E8 00 05"), 31)},
        {"search start reply without data", m::searchStartReply(0, position, true),
         hex("2E 00 00 00 07 E8 00 05 00 01 00 0D 00 2D 00 07 00 00 00 01 00")},
        {"search data reply, no data", m::searchDataReply(22, 0), hex("30 16 00 00 00 00 00 00")},
        {"PTZ reply", m::ptzReply(1, 9, 1), hex("3E 00 01 09 01")},
        {"image adjustment reply", m::imageAdjustReply(0, 52, 70, 54), hex("66 00 00 34 46 36")},
        {"backup file list, empty", m::backupList(0, 0), hex("8C 00 00 00 00 00 00 00")},
        {"backup file answer", m::backupFile(0, 3, 12, 100, 7),
         hex("8E 00 00 00 00 00 00 03 00 00 00 0C 00 00 00 64 00 00 00 07")},
        {"backup closed", m::headerOnly(m::kBackupClosed), hex("90 00")},
        {"server text", m::serverText("hi"), hex("CA 00 00 00 00 02 68 69")},
    };
    // EXPECT lets the loop go on after a mismatch, so one run names every message whose layout is
    // off.
    for (const Case& c : cases)
        EXPECT_EQ(c.built, c.expected) << c.name;

    // This reply is too long for a table, so its total size and its first ten bytes stand for it.
    // The size is asserted first because the slice of ten bytes needs at least that many.
    const Bytes map = m::minuteMapReply(3, 2024, 5, 1);
    ASSERT_EQ(map.size(), 17290u);
    EXPECT_EQ(Bytes(map.begin(), map.begin() + 10), hex("2C 00 03 00 07 E8 00 05 00 01"));
}

// Texts longer than their fields have to be cut one byte short of the field. The name has bytes 2
// to 21 and room for 19 characters, the firmware bytes 34 to 43 and room for 9; without the NUL a
// reader would run on into the next field.
TEST(Framing, FixedTextFieldsKeepTheirNul) {
    dvrsim::msg::ServerDescription d;
    d.name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";  // longer than the field
    d.firmware = "1234567890123";
    const Bytes b = dvrsim::msg::serverDescription(d);
    ASSERT_EQ(b.size(), 44u);
    EXPECT_EQ(b[21], 0) << "the name field ends in a NUL";
    EXPECT_EQ(b[43], 0) << "the firmware field ends in a NUL";
}

// A reader of the stream has to know from the type byte how many bytes to wait for. A wrong size
// here would put every later message on that connection out of step.
TEST(Framing, RequestSizesFollowTheCatalogue) {
    struct Shape {
        int type;
        size_t size;
        bool variable;
    };
    // Type 7 is the one entry with a body of variable length: its 6 fixed bytes are the 2-byte
    // header and a 4-byte length. Type 3, the login, is 2 + 20 + 20 + 4 = 46 bytes.
    const Shape shapes[] = {{1, 2, false},   {3, 46, false},   {5, 2, false},    {7, 6, true},
                            {9, 2, false},   {21, 3, false},   {23, 3, false},   {25, 3, false},
                            {41, 7, false},  {43, 10, false},  {45, 20, false},  {47, 4, false},
                            {49, 3, false},  {51, 3, false},   {61, 14, false},  {81, 2, false},
                            {101, 6, false}, {103, 14, false}, {119, 2, false},  {121, 4, false},
                            {123, 2, false}, {139, 12, false}, {141, 11, false}, {143, 2, false}};
    for (const Shape& s : shapes) {
        const auto shape = dvrsim::msg::requestShape(uint8_t(s.type));
        EXPECT_EQ(shape.fixedSize, s.size) << "type " << s.type;
        EXPECT_EQ(shape.hasLength, s.variable) << "type " << s.type;
    }
    // A fixed size of 0 is the answer for a type that no client may send. The list mixes types the
    // recorder itself sends, such as 2, 4 and 26, with the ends of the byte range, 0 and 255.
    for (int notARequest : {0, 2, 4, 6, 26, 82, 120, 124, 200, 202, 203, 255})
        EXPECT_EQ(dvrsim::msg::requestShape(uint8_t(notARequest)).fixedSize, 0u)
            << "type " << notARequest;
}

TEST(Framing, LoginRequestIsReadFieldByField) {
    // The user name starts at byte 2, the password at byte 22 and the login id at byte 42. The id
    // bytes 00 00 30 39 read as 0x3039, or 12345.
    Bytes b =
        hex("03 00 61 64 6D 69 6E 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
            "73 65 63 72 65 74 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 30 39");
    dvrsim::msg::LoginRequest login;
    ASSERT_TRUE(dvrsim::msg::parseLogin(b.data(), b.size(), &login));
    EXPECT_EQ(login.user, "admin");
    EXPECT_EQ(login.password, "secret");
    EXPECT_EQ(login.loginId, 0x3039u);

    // Fields without a NUL keep all 20 bytes; a short request is refused.
    Bytes full(46, 'x');
    // The type byte has to be put back to 3 after the fill, or the request would be refused for
    // its type and the full-length fields never looked at.
    full[0] = 3;
    ASSERT_TRUE(dvrsim::msg::parseLogin(full.data(), full.size(), &login));
    EXPECT_EQ(login.user.size(), 20u);
    // The buffer is still whole; the size passed is one less than the 46 bytes of a login, so the
    // size alone causes the refusal.
    EXPECT_FALSE(dvrsim::msg::parseLogin(b.data(), 45, &login));
    // With the right size but the type of the login result, the request has to be refused as well.
    b[0] = 4;
    EXPECT_FALSE(dvrsim::msg::parseLogin(b.data(), b.size(), &login));
}

}  // namespace
