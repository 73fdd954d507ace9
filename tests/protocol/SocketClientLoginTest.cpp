// The command connection's login: the byte trace, refusals, the version check,
// credentials that do not fit, the channel count and the configuration document.
#include <gtest/gtest.h>

#include "RecordingClients.h"
#include "protocol/LiveSocketClient.h"
#include "protocol/ProtocolTexts.h"

namespace protocol_test {
namespace {

// Builds the login message the peer expects: two command bytes, two 20-byte text fields and a
// 4-byte id, so 2 + 20 + 20 + 4 = 46 bytes, the size the credentials test reads.
Bytes loginBytes(const std::string& user, const std::string& password, uint32_t loginId) {
    Bytes b{3, 0};
    putText(b, user, 20);
    putText(b, password, 20);
    put32(b, loginId);
    return b;
}

using LoginTrace = CommandConnection;

TEST_F(LoginTrace, LoginDescriptionResultAndDocumentAreAnsweredInOrder) {
    connect();
    EXPECT_EQ(login, loginBytes("admin", "secret", 0));
    EXPECT_TRUE(client->isInitialising());

    // The codes 3 and 20 go to the first two cameras. Model 1 has four channels, so cameras 2 and
    // 3 are left without an entry.
    logIn(1, configurationDocument({3, 20}));
    EXPECT_TRUE(client->isLoggedIn());
    EXPECT_EQ(client->loginId(), 0x01020304u);
    EXPECT_EQ(client->channelCount(), 4);
    EXPECT_FALSE(client->isInitialising());
    EXPECT_EQ(client->cameraValue(0), 3);
    EXPECT_EQ(client->cameraValue(1), 20);
    EXPECT_EQ(client->cameraValue(2), 1) << "cameras the document leaves out keep code 1";
    EXPECT_EQ(client->configuration().camera(1)->name, "CAM2");
    EXPECT_EQ(client->configuration().camera(1)->fps, 20);
    // The whole list is compared, so an extra, missing or reordered callback fails here even when
    // the values above are right.
    EXPECT_EQ(client->log.all(),
              (std::vector<std::string>{"serverInfo", "loginAccepted", "configuration"}));
    {
        // serverInfo is filled on the client's side of the connection, hence the lock. The braces
        // release it before the silence check, so the client is not held up during that wait.
        std::lock_guard<std::mutex> guard(client->dataLock);
        EXPECT_EQ(client->serverInfo.name, "DVR-SIM");
        EXPECT_EQ(client->serverInfo.modelCode, 1u);
        EXPECT_EQ(client->serverInfo.firmware, "1.2.3");
        EXPECT_EQ(client->serverInfo.value, 0x0A0B);
    }
    EXPECT_TRUE(peer.silentFor(200)) << "nothing more is sent after the alarm-state requests";
}

TEST_F(LoginTrace, ChannelCountFollowsTheModelCode) {
    const struct {
        uint32_t model;
        int channels;
    } cases[] = {{1, 4},  {2, 8}, {3, 16}, {4, 4},  {5, 8},
                 {6, 16}, {7, 4}, {8, 8},  {9, 16}, {10, 16}};
    // The count comes from the server description received at login, so a fresh peer and client
    // are made for each model and no earlier count can carry over.
    for (const auto& c : cases) {
        ScriptedPeer p;
        RecordingSocketClient cl;
        ASSERT_NO_FATAL_FAILURE(startAndTakeLogin(cl, p));
        ASSERT_TRUE(p.send(serverInfoMessage(c.model)));
        // Reading the configuration request first also orders the test: the client sends it in
        // answer to the description, so the channel count is not looked at before the description
        // has arrived.
        EXPECT_EQ(p.read(2), (Bytes{5, 0})) << "model " << c.model;
        EXPECT_EQ(cl.channelCount(), c.channels) << "model " << c.model;
    }
}

// Four refusal codes have a text. Codes 3 and 0 have none, yet they must end the connection in the
// same way.
TEST_F(LoginTrace, RefusalEndsTheConnectionWithTheReasonsText) {
    const struct {
        uint8_t code;
        const char* text;
    } cases[] = {{1, "Invalid Password"},      {2, "Invalid ID"}, {4, "Server is SEARCH mode"},
                 {5, "Server is BACKUP mode"}, {3, nullptr},      {0, nullptr}};
    for (const auto& c : cases) {
        ScriptedPeer p;
        RecordingSocketClient cl;
        ASSERT_NO_FATAL_FAILURE(startAndTakeLogin(cl, p));
        ASSERT_TRUE(p.send(serverInfoMessage(3)));
        // Takes the configuration request off the stream, so that whatever ends up in rest was
        // sent after the refusal.
        p.read(2);
        ASSERT_TRUE(p.send(loginResultMessage(false, c.code)));
        Bytes rest;
        EXPECT_TRUE(p.waitClosed(5000, &rest)) << "code " << int(c.code);
        EXPECT_TRUE(rest.empty()) << "no login acknowledgement after a refusal";
        // Waiting for this entry comes before the state checks: the socket may be seen closed by
        // the peer while the client is still finishing its own side.
        EXPECT_TRUE(cl.log.waitFor("disconnected"));
        EXPECT_EQ(cl.log.count("loginRefused"), 1);
        EXPECT_FALSE(cl.isLoggedIn());
        EXPECT_FALSE(cl.isInitialising()) << "an ended connection is not connecting any more";
        const char* text = protocol::text::loginRefusal(cl.loginResult.refusalCode);
        // A null expectation needs its own branch, because a code without a text must give a null
        // pointer and not an empty string.
        if (c.text)
            EXPECT_STREQ(text, c.text);
        else
            EXPECT_EQ(text, nullptr) << "code " << int(c.code) << " reports nothing";
    }
}

TEST_F(LoginTrace, ProtocolVersionTwoEndsBeforeTheLoginResultIsHandled) {
    connect();
    // Both arrive together: the result must not be handled.
    Bytes both = serverInfoMessage(3, 2);
    // Joining both messages into one send puts the login result within the client's reach while it
    // looks at the version. With two sends, the connection could end before the result arrived and
    // the test would prove nothing.
    putBytes(both, loginResultMessage(true));
    ASSERT_TRUE(peer.send(both));
    Bytes rest;
    EXPECT_TRUE(peer.waitClosed(5000, &rest));
    EXPECT_TRUE(rest.empty()) << "neither the configuration request nor the acknowledgement";
    EXPECT_TRUE(client->log.waitFor("disconnected"));
    // Neither loginAccepted nor loginRefused may appear. The description is still reported, which
    // is how the version can be read from serverInfo below.
    EXPECT_EQ(client->log.all(), (std::vector<std::string>{"serverInfo", "disconnected"}));
    EXPECT_EQ(client->serverInfo.protocolVersion, 2);
    EXPECT_FALSE(client->isLoggedIn());
}

TEST_F(LoginTrace, APeerThatClosesDuringTheLoginLeavesNoConnectingState) {
    connect();
    EXPECT_TRUE(client->isInitialising());
    // The peer has sent nothing yet, so the client is still waiting for the server description
    // when the connection goes away.
    peer.close();
    EXPECT_TRUE(client->log.waitFor("disconnected"));
    EXPECT_FALSE(client->isInitialising());
    EXPECT_FALSE(client->isLoggedIn());
}

// A text field is 20 bytes wide and one byte must stay free, so 19 characters are the longest name
// or password that can be sent.
TEST(LoginCredentials, NineteenCharactersFitTwentyAreRefusedBeforeConnecting) {
    const std::string nineteen(19, 'u');
    const std::string twenty(20, 'p');
    {
        ScriptedPeer p;
        RecordingSocketClient cl;
        ASSERT_EQ(cl.start("127.0.0.1", p.port(), nineteen, nineteen), 0);
        ASSERT_TRUE(p.accept());
        // Both fields are at their longest here, so a character cut off or spilling into the next
        // field would show in the comparison.
        EXPECT_EQ(p.read(46), loginBytes(nineteen, nineteen, 0));
    }
    // One field is too long at a time, so the check on the user name and the check on the password
    // are each proved separately.
    for (const auto& [user, password] :
         {std::pair{twenty, std::string("pw")}, std::pair{std::string("admin"), twenty}}) {
        ScriptedPeer p;
        RecordingSocketClient cl;
        // start() still returns 0 for a login that cannot be built. The failure is reported later
        // through connectFailed, so callers cannot rely on the return value alone.
        ASSERT_EQ(cl.start("127.0.0.1", p.port(), user, password), 0);
        EXPECT_TRUE(cl.log.waitFor("connectFailed"));
        EXPECT_FALSE(p.accept(200)) << "nothing connects with a login that cannot be built";
        // Lets the client finish before the count is taken, so that a late disconnected entry
        // would still be caught.
        cl.wait();
        EXPECT_EQ(cl.log.count("disconnected"), 0);
    }
    {
        ScriptedPeer p;
        RecordingLiveClient live;
        // The live client reports the same refusal directly through its return value, unlike
        // start() above.
        EXPECT_FALSE(live.connect("127.0.0.1", p.port(), "admin", twenty, 7));
        EXPECT_FALSE(p.accept(200));
    }
}

using ConfigurationDocument = CommandConnection;

// The document is well formed apart from the missing end marker, so it is the marker alone that
// decides whether the text is accepted.
TEST_F(ConfigurationDocument, WithoutEndMarkerEndsTheConnection) {
    connect();
    ASSERT_TRUE(peer.send(serverInfoMessage(3)));
    peer.read(2);
    ASSERT_TRUE(peer.send(loginResultMessage(true)));
    // Takes the login acknowledgement, the last thing the client may send in this test; rest must
    // then be empty.
    peer.read(2);
    ASSERT_TRUE(peer.send(configurationMessage(configurationDocument({3}, false))));
    Bytes rest;
    EXPECT_TRUE(peer.waitClosed(5000, &rest));
    EXPECT_TRUE(rest.empty()) << "no alarm-state requests for a document that did not load";
    EXPECT_TRUE(client->log.waitFor("disconnected"));
    EXPECT_EQ(client->log.count("configuration"), 0);
    // The rejected document named code 3 for this camera. Still finding 1 shows that nothing was
    // taken over from it.
    EXPECT_EQ(client->cameraValue(0), 1);
}

TEST_F(ConfigurationDocument, EmptyDocumentKeepsThePreviousOneAndCountsAsReceived) {
    connect();
    const std::string first = configurationDocument({3, 20});
    logIn(3, first);
    ASSERT_TRUE(peer.send(configurationMessage("")));
    // The two alarm-state requests follow a handled document, so reading them proves the empty one
    // was accepted and makes it sound to check the values now.
    EXPECT_EQ(peer.read(4), (Bytes{119, 0, 123, 0}));
    EXPECT_EQ(client->cameraValue(0), 3);
    EXPECT_EQ(client->cameraValue(1), 20);
    EXPECT_EQ(client->configurationText(), first);

    // A later document changes only the codes it names; -1 keeps one too.
    ASSERT_TRUE(
        peer.send(configurationMessage("[CAMERA+2]\nfps = -1\n[CAMERA+3]\nfps = 22\n"
                                       "[ZENDFLAG]\nendFlag = 1\n")));
    // Camera 1 is not named and keeps 3, camera 2 is given -1 and keeps 20, and camera 3 goes from
    // its default 1 to 22.
    EXPECT_EQ(peer.read(4), (Bytes{119, 0, 123, 0}));
    EXPECT_EQ(client->cameraValue(0), 3);
    EXPECT_EQ(client->cameraValue(1), 20);
    EXPECT_EQ(client->cameraValue(2), 22);
}

TEST_F(ConfigurationDocument, UploadSendsTheDocumentsWrittenForm) {
    connectAndLogIn();
    DVR::Config changed = client->configuration();
    changed.camera(0)->name = "GATE";
    std::string expected;
    // The expected text is made by the same saveText the upload should use, so the test checks the
    // framing and the content without fixing the document's format.
    ASSERT_EQ(changed.saveText(&expected), DVR::Config::kSaved);
    ASSERT_TRUE(client->sendConfiguration(changed));
    Bytes header = peer.read(6);
    // put32 appends to what is there, so after four zero bytes the encoded size sits at indexes 4
    // to 7, which is where the comparison below picks it up.
    Bytes length{0, 0, 0, 0};
    put32(length, uint32_t(expected.size()));
    EXPECT_EQ(header, (Bytes{7, 0, length[4], length[5], length[6], length[7]}));
    Bytes body = peer.read(expected.size());
    EXPECT_EQ(std::string(body.begin(), body.end()), expected);
    EXPECT_NE(expected.find("name = GATE"), std::string::npos);
    // The peer has not answered the upload, so the client must still count it as running.
    EXPECT_TRUE(client->isBusy());
}

}  // namespace
}  // namespace protocol_test
