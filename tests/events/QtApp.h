#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QString>
#include <QWidget>
#include <memory>

// One offscreen QApplication for the whole test program, made before the
// first test and deleted after the last.
namespace events_test {

class QtEnvironment : public testing::Environment {
  public:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "events_widget_tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

  private:
    std::unique_ptr<QApplication> app_;
};

// Writes a picture of `widget` to $VEYRA_SNAPSHOT_DIR/<name>.png when that
// variable is set (to look at the panes as a person would).
inline void snapshot(QWidget& widget, const QString& name) {
    const QString dir = qEnvironmentVariable("VEYRA_SNAPSHOT_DIR");
    if (!dir.isEmpty()) widget.grab().save(dir + "/" + name + ".png");
}

}  // namespace events_test
