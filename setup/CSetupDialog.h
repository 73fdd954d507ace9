#pragma once

#include <QDialog>
#include <QString>
#include <string>
#include <vector>

#include "config/Config.h"
#include "setup/ModelProfile.h"

class QDialogButtonBox;
class QLabel;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace setup {

class SetupPage;

// The setup library's editor of one recorder's configuration document: a
// tree of sections on the left, the chosen section's page on the right. The
// pages edit a document read from the file with the configuration library;
// OK writes it back whole (the library's sorted form with its end marker),
// Cancel leaves the file as it was.
class CSetupDialog : public QDialog {
  public:
    struct Arguments {
        LibraryGroup group = LibraryGroup::kKelp2;
        QString host;
        QString user;
        std::string path;
        int model = 0;
        int variant = 0;
        int deviceWord = 0;
    };

    explicit CSetupDialog(const Arguments& arguments, QWidget* parent = nullptr);
    ~CSetupDialog() override;

    bool documentLoaded() const { return loaded_; }
    DVR::Config& document() { return config_; }
    const ModelProfile& profile() const { return profile_; }
    // Shows the page of a tree item by its path of texts ("Cameras/Camera 2").
    bool choose(const QString& path);

    void accept() override;

  private:
    enum Page {
        kSystem,
        kNetwork,
        kCamera,
        kImage,
        kSchedule,
        kMotion,
        kAlarmIn,
        kAlarmOut,
        kUsers,
        kRecord
    };

    QTreeWidgetItem* addItem(QTreeWidgetItem* parent, const QString& text, int page, int index = -1,
                             const QString& section = QString());
    void buildTree();
    void showItem(QTreeWidgetItem* item);

    Arguments arguments_;
    DVR::Config config_;
    bool loaded_ = false;
    ModelProfile profile_;
    QTreeWidget* tree_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    std::vector<SetupPage*> pages_;
    QLabel* status_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
};

}  // namespace setup
