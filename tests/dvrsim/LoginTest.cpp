// Logins on the command connection and on the four secondary connections,
// keep-alive, and the configuration document, driven over loopback.
#include <gtest/gtest.h>

#include <sstream>

#include "SimHarness.h"
#include "foundation/IniFile.h"
#include "foundation/PasswordCipher.h"

namespace {

using namespace simtest;

// Splits at white space and ignores runs and trailing blanks. The document's user lists are
// written with a blank after the last entry, which must not count as an empty piece.
std::vector<std::string> pieces(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string p;
    while (in >> p)
        out.push_back(p);
    return out;
}

// The text starts at byte 6, after the 2-byte header and the 4-byte length. A failed exchange
// gives an empty string, so callers that need a document check for that or look for its contents.
std::string readDocument(Session& s) {
    Message m;
    if (!s.command.send({5, 0}) || !s.command.readType(6, &m)) return {};
    return std::string(m.bytes.begin() + 6, m.bytes.end());
}

// Sends a configuration upload (type 7); the result byte of the type-8
// answer, or -1.
int uploadDocument(Session& s, const std::string& body) {
    // Two header bytes and four length bytes come before the body. The second header byte stays 0
    // from the vector's own initialisation.
    Bytes m(6 + body.size());
    m[0] = 7;
    // Writes the length most significant byte first: 300 is 0x12C and becomes 00 00 01 2C. The
    // cast keeps the low byte of each shift.
    for (int i = 0; i < 4; ++i)
        m[size_t(2 + i)] = uint8_t(body.size() >> (24 - 8 * i));
    std::copy(body.begin(), body.end(), m.begin() + 6);
    Message reply;
    if (!s.command.send(m) || !s.command.readType(8, &reply)) return -1;
    return int(reply.bytes[2]);
}

TEST(CommandLogin, DescriptionThenAcceptedResultThenDocumentOnRequest) {
    Simulator sim;
    // Each option differs from the value the simulator would use by itself, so a field filled from
    // a default would be noticed.
    ASSERT_TRUE(sim.start({"--model", "5", "--variant", "6", "--name", "Gate", "--firmware", "2.1b",
                           "--login-id", "4242"}));
    Session s;
    ASSERT_TRUE(openSession(sim.port(), &s));
    // The offsets follow the message layout: name at 2, model at 22, version at 26, port at 28,
    // variant at 31 and firmware at 34. The two texts are fixed fields of 20 and 10 bytes.
    const Bytes& d = s.description.bytes;
    EXPECT_EQ(textField(d, 2, 20), "Gate");
    EXPECT_EQ(be32(d, 22), 5u) << "model code";
    EXPECT_EQ(be16(d, 26), 1u) << "protocol version";
    EXPECT_EQ(be16(d, 28), sim.port()) << "port";
    EXPECT_EQ(d[31], 6) << "variant";
    EXPECT_EQ(textField(d, 34, 10), "2.1b");
    ASSERT_TRUE(s.accepted());
    EXPECT_EQ(s.loginId, 4242u);

    // Every type 5 is answered by a whole document.
    for (int i = 0; i < 2; ++i) {
        const std::string text = readDocument(s);
        ASSERT_FALSE(text.empty());
        EXPECT_LE(text.size(), 102400u) << "the client holds at most 102 400 bytes";
        Zu::IniFile doc;
        ASSERT_EQ(doc.parse(text), 0);
        EXPECT_EQ(doc.getInt("ZENDFLAG", "endFlag", 0), 1);
        // The position matters as well as the flag: with the marker last, a document cut anywhere
        // earlier lacks it and can be told from a whole one.
        EXPECT_EQ(doc.sectionNames().back(), "ZENDFLAG") << "the end marker is the last section";
        EXPECT_EQ(doc.getString("CAMERA+1", "name", ""), "CAM01");
        EXPECT_EQ(doc.getString("CAMERA+16", "name", ""), "CAM16");
        EXPECT_EQ(doc.getInt("CAMERA+3", "enable", -1), 1);
        EXPECT_EQ(doc.getString("SYSTEM", "name", ""), "Gate");
        // The factory user table: Admin with Setup and Search first.
        const auto ids = pieces(doc.getString("USER", "id", ""));
        const auto permissions = pieces(doc.getString("USER", "permission", ""));
        const auto passwords = pieces(doc.getString("USER", "password", ""));
        // The three lists run in parallel, entry i of each belonging to the same user, so their
        // lengths have to agree. They are asserted before entry 0 is read.
        ASSERT_EQ(ids.size(), 20u);
        ASSERT_EQ(permissions.size(), 20u);
        ASSERT_EQ(passwords.size(), 20u);
        EXPECT_EQ(doc.getInt("USER", "userCount", 0), 20);
        EXPECT_EQ(ids[0], "Admin");
        EXPECT_EQ(permissions[0], "17");
        EXPECT_EQ(passwords[0].size(), 80u) << "40 enciphered characters in hexadecimal";
        std::string clear;
        // The stored password has to decode to the clear text, since the client reads the accounts
        // out of this document.
        ASSERT_TRUE(Zu::PasswordCipher::decode(passwords[0], &clear));
        EXPECT_EQ(clear, "00000000");
    }
    // Every camera of the model is in the document with its live settings.
    Zu::IniFile doc;
    ASSERT_EQ(doc.parse(readDocument(s)), 0);
    // The fallback of -1 tells a missing key from one that is 0. Camera 9 has to be present and
    // switched off, not left out.
    EXPECT_EQ(doc.getInt("CAMERA+8", "enable", -1), 1);
    EXPECT_EQ(doc.getInt("CAMERA+9", "enable", -1), 0) << "model 5 has eight cameras";
    EXPECT_EQ(doc.getInt("CAMERA+1", "fps", -1), 0) << "30 frames per second";
    EXPECT_EQ(doc.getInt("CAMERA+1", "size", -1), 0) << "704x480";
    EXPECT_EQ(doc.getInt("NETSERVER", "tcpPort", -1), sim.port());
}

TEST(CommandLogin, DocumentFollowsTheScenario) {
    Simulator sim;
    // The scenario speaks of channels, and the document of cameras under other keys: frameRate
    // comes out as fps, resolution as size and audio as audioEnable.
    ASSERT_TRUE(sim.start({},
                          "[GENERAL]\nvideoStandard = 1\nemergencyServer = Marrowind\n"
                          "[CHANNEL+2]\nname = Back Door\nenable = 0\nframeRate = 22\n"
                          "resolution = 12\naudio = 1\n[ALARMIN+3]\nname = Gate\n"));
    Session s;
    ASSERT_TRUE(openSession(sim.port(), &s));
    Zu::IniFile doc;
    ASSERT_EQ(doc.parse(readDocument(s)), 0);
    EXPECT_EQ(doc.getString("CAMERA+2", "name", ""), "Back Door");
    // The camera name stands in two sections, and both have to follow the scenario.
    EXPECT_EQ(doc.getString("NETMOTION_CAMERA+2", "name", ""), "Back Door");
    EXPECT_EQ(doc.getInt("CAMERA+2", "enable", -1), 0);
    EXPECT_EQ(doc.getInt("CAMERA+2", "fps", -1), 22);
    EXPECT_EQ(doc.getInt("CAMERA+2", "size", -1), 12);
    EXPECT_EQ(doc.getInt("CAMERA+2", "audioEnable", -1), 1);
    // Camera 1 has no settings of its own, so its rate code comes from the video standard: 20
    // under PAL, where the default run has 0.
    EXPECT_EQ(doc.getInt("CAMERA+1", "fps", -1), 20) << "PAL: 25 frames per second";
    EXPECT_EQ(doc.getInt("SYSTEM", "videoType", -1), 1);
    EXPECT_EQ(doc.getString("ALARMIN+3", "name", ""), "Gate");
    EXPECT_EQ(doc.getString("NETSERVER", "emergencySvr", ""), "Marrowind");
    EXPECT_EQ(doc.getInt("EMERGENCY+1", "popup", -1), 1);
    EXPECT_EQ(s.description.bytes[30], 1) << "the description says PAL too";
}

TEST(CommandLogin, AccountsRefuseWithTheRightCode) {
    Simulator sim;
    // ADMIN differs from the built-in Admin in case alone. It has to replace that account and not
    // add a second one, or the old password would still open it.
    ASSERT_TRUE(sim.start({"--user", "guard:pass:16", "--user", "ADMIN:new-secret"}));
    struct Case {
        const char* user;
        const char* password;
        bool accepted;
        uint8_t refusal;
    };
    // Refusal 1 means a known user with a wrong password, and 2 an unknown user. The refusal
    // column is not looked at for accepted logins, so their 0 carries no meaning.
    const Case cases[] = {
        {"guard", "pass", true, 0},
        {"GUARD", "pass", true, 0},        // names match without regard to case
        {"admin", "new-secret", true, 0},  // --user replaced the Admin password
        {"Admin", "00000000", false, 1},   // the old one no longer works
        {"guard", "pas", false, 1},        // a prefix of the password is not the password
        {"guard", "passs", false, 1},
        {"guard", "PASS", false, 1},  // passwords are compared exactly
        {"nobody", "pass", false, 2},
        {"", "", false, 2},
    };
    for (const Case& c : cases) {
        Session s;
        // A refused login is still a complete exchange, so openSession has to succeed in every
        // case; accepted() then tells the outcome.
        ASSERT_TRUE(openSession(sim.port(), &s, c.user, c.password)) << c.user;
        EXPECT_EQ(s.accepted(), c.accepted) << c.user << "/" << c.password;
        if (!c.accepted) {
            EXPECT_EQ(s.refusal(), c.refusal) << c.user << "/" << c.password;
            EXPECT_TRUE(s.command.closedWithin(5)) << "a refused connection ends";
        }
    }
}

TEST(CommandLogin, RefuseOptionRefusesEveryLogin) {
    Simulator sim;
    ASSERT_TRUE(sim.start({"--refuse", "5"}));
    Session s;
    // The default credentials are used, which are accepted without the option, so the refusal can
    // come from nothing else.
    ASSERT_TRUE(openSession(sim.port(), &s));
    EXPECT_FALSE(s.accepted());
    EXPECT_EQ(s.refusal(), 5);
    EXPECT_TRUE(s.command.closedWithin(5));
}

TEST(CommandLogin, FirstMessageThatIsNotALoginEndsTheConnection) {
    Simulator sim;
    ASSERT_TRUE(sim.start());
    Client c;
    ASSERT_TRUE(c.connect(sim.port()));
    // Type 5 is a valid request once logged in. Here it is refused for coming first, not for being
    // unknown.
    ASSERT_TRUE(c.send({5, 0}));
    EXPECT_TRUE(c.closedWithin(5));
    // A second connection shows that the bad one ended alone and did not take the simulator with
    // it.
    Session s;
    ASSERT_TRUE(openSession(sim.port(), &s)) << "the simulator serves on";
    EXPECT_TRUE(s.accepted());
}

TEST(SecondaryLogin, OnlyTheLoginIdOfALiveSessionOfThatUserIsAccepted) {
    Simulator sim;
    ASSERT_TRUE(sim.start({"--user", "guard:pass"}));
    Session admin, guard;
    ASSERT_TRUE(openSession(sim.port(), &admin));
    ASSERT_TRUE(openSession(sim.port(), &guard, "guard", "pass"));
    ASSERT_TRUE(admin.accepted() && guard.accepted());
    // A secondary connection is tied to its session by this number, so two sessions with the same
    // id could not be told apart.
    ASSERT_NE(admin.loginId, guard.loginId) << "each session has its own login id";

    // The four secondary connections use the ports right after the command port, and each has to
    // apply the same rules.
    for (int offset = 1; offset <= 4; ++offset) {
        Client ok;
        Message result;
        ASSERT_TRUE(openSecondary(sim.port(), offset, admin.loginId, &ok, &result));
        // In the login result byte 22 says whether the login was accepted, byte 23 holds the
        // refusal code and bytes 24 to 27 the login id.
        EXPECT_NE(result.bytes[22], 0) << "port + " << offset;
        EXPECT_EQ(be32(result.bytes, 24), admin.loginId);

        struct Bad {
            uint32_t id;
            const char* user;
            const char* password;
            uint8_t refusal;
        };
        // The id and the user are judged together. A live id that belongs to another user gets
        // code 2, just as an unknown id does, while a wrong password for the right user and id
        // gets code 1.
        const Bad bads[] = {
            {admin.loginId + 1000, "Admin", "00000000", 2},  // no such session
            {0, "Admin", "00000000", 2},
            {guard.loginId, "Admin", "00000000", 2},  // another user's session
            {admin.loginId, "Admin", "wrong", 1},
        };
        for (const Bad& b : bads) {
            Client c;
            Message refused;
            ASSERT_TRUE(openSecondary(sim.port(), offset, b.id, &c, &refused, b.user, b.password));
            EXPECT_EQ(refused.bytes[22], 0) << "port + " << offset << " id " << b.id;
            EXPECT_EQ(refused.bytes[23], b.refusal) << "port + " << offset << " id " << b.id;
            EXPECT_TRUE(c.closedWithin(5)) << "port + " << offset;
        }
    }

    // Once the command connection has gone, its login id is refused, and the
    // secondary connections it had end too.
    Client live;
    Message result;
    ASSERT_TRUE(openSecondary(sim.port(), 1, guard.loginId, &live, &result, "guard", "pass"));
    ASSERT_NE(result.bytes[22], 0);
    // Closing the socket from the client's side ends the session without any logout message, as a
    // lost client would.
    guard.command.socket().close();
    EXPECT_TRUE(live.closedWithin(5));
    Client late;
    // The id was valid a moment ago with the same user and password, so the ended session is the
    // one thing that can cause the refusal. The earlier result is overwritten by this answer.
    ASSERT_TRUE(openSecondary(sim.port(), 1, guard.loginId, &late, &result, "guard", "pass"));
    EXPECT_EQ(result.bytes[22], 0);
}

TEST(KeepAlive, ProbeIsAnsweredAndTheRecorderProbesASilentClient) {
    Simulator sim;
    ASSERT_TRUE(sim.start({}, "[GENERAL]\nkeepAliveProbe = 1\n"));
    Session s;
    ASSERT_TRUE(openSession(sim.port(), &s));
    Message m;
    ASSERT_TRUE(s.command.send({9, 0}));
    // A plain read, not readType: the reply has to be the very next message. It is asked for at
    // once, before a second of silence can bring a probe.
    ASSERT_TRUE(s.command.read(&m));
    EXPECT_EQ(m.type, 10);

    // Silent for a second: the recorder probes; the echo keeps the connection.
    ASSERT_TRUE(s.command.read(&m));
    EXPECT_EQ(m.type, 9);
    // The echo is the same two bytes as a client's own probe. The document request after it shows
    // that the session is still in use.
    ASSERT_TRUE(s.command.send({9, 0}));
    ASSERT_TRUE(s.command.send({5, 0}));
    ASSERT_TRUE(s.command.readType(6, &m)) << "still served after the echo";

    // A client that does not echo is dropped once the answer time has passed.
    ASSERT_TRUE(s.command.readType(9, &m));
    EXPECT_TRUE(s.command.closedWithin(15));
}

TEST(ConfigurationUpload, WholeDocumentIsKeptAndItsUsersBecomeTheAccounts) {
    Simulator sim;
    ASSERT_TRUE(sim.start());
    Session s;
    ASSERT_TRUE(openSession(sim.port(), &s));
    std::string text = readDocument(s);
    Zu::IniFile doc;
    ASSERT_EQ(doc.parse(text), 0);
    std::string admin, viewer;
    // The width of 40 gives both passwords the length of the factory table's entries, 80 digits
    // each, however short the clear text is.
    ASSERT_TRUE(Zu::PasswordCipher::encode("00000000", &admin, 40));
    ASSERT_TRUE(Zu::PasswordCipher::encode("watch", &viewer, 40));
    // The count and the three lists have to change together, since an account is read from the
    // same position in each. The permissions 17 and 16 belong to Admin and viewer in that order.
    doc.setInt("USER", "userCount", 2);
    doc.setString("USER", "id", "Admin viewer ");
    doc.setString("USER", "permission", "17 16 ");
    doc.setString("USER", "password", admin + " " + viewer + " ");
    doc.setString("CAMERA+1", "name", "Lobby");

    auto upload = [&](const std::string& body) { return uploadDocument(s, body); };
    EXPECT_EQ(upload(doc.toText()), 1);
    // Reading the document back shows that it was kept, not just answered with a 1.
    EXPECT_NE(readDocument(s).find("name = Lobby"), std::string::npos);
    Session v;
    // The new account has to work on the running simulator without a restart.
    ASSERT_TRUE(openSession(sim.port(), &v, "viewer", "watch"));
    EXPECT_TRUE(v.accepted());

    // A document cut before its end marker is not kept.
    const std::string cut = doc.toText().substr(0, doc.toText().find("[ZENDFLAG]"));
    EXPECT_EQ(upload(cut), 0);
    // A refused upload must leave the document kept before it in place.
    EXPECT_NE(readDocument(s).find("name = Lobby"), std::string::npos);
}

TEST(ConfigurationUpload, AKeptDocumentIsAnnouncedToEverySessionAsAChangedSetup) {
    Simulator sim;
    ASSERT_TRUE(sim.start());
    Session uploader, watcher;
    ASSERT_TRUE(openSession(sim.port(), &uploader));
    ASSERT_TRUE(openSession(sim.port(), &watcher));
    // The watcher sends type 81 before anything is uploaded, and the notices are then looked for
    // on both its command connection and its port + 3 connection.
    ASSERT_TRUE(watcher.command.send({81, 0}));
    Client events;
    Message result;
    ASSERT_TRUE(openSecondary(sim.port(), 3, watcher.loginId, &events, &result));

    // A refused upload announces nothing.
    const std::string text = readDocument(uploader);
    const std::string cut = text.substr(0, text.find("[ZENDFLAG]"));
    EXPECT_EQ(uploadDocument(uploader, cut), 0);
    // Checked before the good upload, so that a notice wrongly sent for the cut document cannot
    // pass for the one expected below.
    EXPECT_TRUE(watcher.command.silentFor(0.5));

    // The text goes back unchanged and is still announced: keeping a document counts as a change,
    // whatever it says.
    EXPECT_EQ(uploadDocument(uploader, text), 1);
    for (Client* c : {&watcher.command, &events}) {
        Message m;
        ASSERT_TRUE(c->readType(82, &m));
        // Class and code are 16-bit numbers at bytes 2 and 4, so code 200 arrives as 00 C8.
        EXPECT_EQ(be16(m.bytes, 2), 1) << "class";
        EXPECT_EQ(be16(m.bytes, 4), 200) << "code: setup changed";
    }
}

TEST(CommandLogin, ScenarioSetsTheDeviceWord) {
    Simulator sim;
    ASSERT_TRUE(sim.start({}, "[GENERAL]\ndeviceWord = 4660\n"));
    Session s;
    ASSERT_TRUE(openSession(sim.port(), &s));
    // 4660 is 0x1234, whose two bytes differ, so sending them in the wrong order would read as
    // 0x3412, or 13330.
    EXPECT_EQ(be16(s.description.bytes, 32), 4660u);
}

TEST(ConfigurationUpload, ScenarioCanMakeTheSaveFail) {
    Simulator sim;
    ASSERT_TRUE(sim.start({}, "[GENERAL]\nconfigSaveResult = 0\n"));
    Session s;
    ASSERT_TRUE(openSession(sim.port(), &s));
    // The simulator's own document is sent back whole, which is accepted without this setting, so
    // the 0 comes from the scenario and not from the text.
    EXPECT_EQ(uploadDocument(s, readDocument(s)), 0);
}

}  // namespace
