/*
 * Checks the documents generated for recorder models 1 to 9, and that options are applied to them.
 * Generated text is loaded into a Config and inspected there, then saved again to compare the
 * bytes. Refused requests have to give an empty text or false.
 */
#include <gtest/gtest.h>

#include "config/DefaultDocument.h"
#include "foundation/Settings.h"

namespace {

TEST(DefaultDocument, ModelsEnableWhatTheyHave) {
    struct Case {
        int model;
        int cameras, alarmInputs, alarmOutputs;
    };
    // Alarm inputs do not simply follow the cameras: models 8 and 9 have 8 and 16 cameras but 4
    // inputs each. Records from a count upwards have to be present but disabled.
    const Case cases[] = {{1, 4, 4, 1},   {2, 8, 8, 4}, {3, 16, 16, 4}, {4, 4, 4, 1}, {5, 8, 8, 4},
                          {6, 16, 16, 4}, {7, 4, 4, 1}, {8, 8, 4, 1},   {9, 16, 4, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        const std::string text = DVR::defaultDocumentText(c.model);
        ASSERT_FALSE(text.empty());
        DVR::Config config;
        ASSERT_EQ(config.loadText(text), DVR::Config::kLoaded);
        for (int ch = 0; ch < 16; ++ch) {
            EXPECT_EQ(config.camera(ch)->enable, ch < c.cameras) << ch;
            EXPECT_EQ(config.camera(DVR::CameraKind::NetPanicCamera, ch)->enable, ch < c.cameras);
            EXPECT_EQ(config.alarmIn(ch)->enable, ch < c.alarmInputs) << ch;
            EXPECT_EQ(config.alarmOut(ch)->enable, ch < c.alarmOutputs) << ch;
        }
        EXPECT_EQ(config.camera(0)->name, "CAM01");
        EXPECT_EQ(config.camera(0)->fps, 1);
        EXPECT_EQ(config.users.id(0), "Admin");
        EXPECT_EQ(config.users.password(0), Zu::Settings::defaultUserPassword());
        // The account is stored as "Admin", so this also checks that the permission lookup ignores
        // case.
        EXPECT_TRUE(
            DVR::checkPermission(config.users, "admin", DVR::UserTable::kPermissionSetup, nullptr));
        // What the recorder would send back is the same document.
        std::string again;
        ASSERT_EQ(config.saveText(&again), DVR::Config::kSaved);
        EXPECT_EQ(again, text);
    }
}

TEST(DefaultDocument, UnknownModelsGiveNothing) {
    // 0 and 10 lie just outside the known models.
    for (int model : {0, 10, -1}) {
        EXPECT_EQ(DVR::defaultDocumentText(model), "");
        DVR::Config config;
        config.system.name = "kept";
        EXPECT_FALSE(DVR::makeDefaultConfig(model, {}, &config));
        EXPECT_EQ(config.system.name, "kept");
    }
}

TEST(DefaultDocument, OptionsNameSystemVideoAndAccounts) {
    DVR::DefaultDocumentOptions options;
    options.systemName = "Warehouse";
    options.videoType = 1;
    // "admin" matches the built-in account in row 0 and changes its password, while "operator" is
    // added in row 2.
    options.users = {{"operator", "op-secret", DVR::UserTable::kPermissionSearch},
                     {"admin", "new-admin", 0x11}};
    DVR::Config config;
    ASSERT_TRUE(DVR::makeDefaultConfig(6, options, &config));
    EXPECT_EQ(config.system.name, "Warehouse");
    EXPECT_EQ(config.system.videoType, 1);
    EXPECT_STREQ(config.camera(0)->frameRateText(), "12.5");
    EXPECT_STREQ(config.camera(DVR::CameraKind::NetCamera, 0)->frameRateText(), "6.25");
    EXPECT_STREQ(config.camera(0)->sizeText(), "352x288");
    EXPECT_EQ(config.users.find("OPERATOR"), 2);
    EXPECT_EQ(config.users.password(2), "op-secret");
    EXPECT_EQ(config.users.password(0), "new-admin");
    EXPECT_FALSE(
        DVR::checkPermission(config.users, "operator", DVR::UserTable::kPermissionSetup, nullptr));

    // One unusable id, here with a blank inside, makes both functions refuse the whole request.
    options.users = {{"no good", "x", 0}};
    EXPECT_FALSE(DVR::makeDefaultConfig(6, options, &config));
    EXPECT_EQ(DVR::defaultDocumentText(6, options), "");
}

}  // namespace
