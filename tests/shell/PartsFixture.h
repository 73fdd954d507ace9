#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "MapWindowTestSupport.h"
#include "SimulatorProcess.h"

class CServerListPane;
class QTreeWidget;

// A whole main window over recorder simulators of the test's own: each
// recorder is a simulator (model 2 unless told) named after its entry, on a
// loopback address of its own when asked (entries of one address count as
// one recorder for upgrades).
class PartsFixture : public ::testing::Test, public MapWindowFixture {
  protected:
    struct Recorder {
        std::string host = "127.0.0.1";
        std::string scenario = {};
        std::vector<std::string> args = {};
    };
    // Starts the simulators and opens the main window with one entry for each.
    void openRecorders(const std::map<std::string, Recorder>& recorders);
    e2e::SimulatorProcess& sim(const std::string& name) { return *sims_.at(name); }
    // Connects the entry and waits until its cameras and alarms are in the tree.
    void connect(const std::string& name);
    CServerListPane& serverList();
    // Selects the entry in the server tree, as a click on its root does.
    void select(const std::string& name);
    // The text of a row of the Properties dock's sheet ("" when it has none).
    QString property(const QString& category, const QString& caption);

  private:
    std::map<std::string, std::unique_ptr<e2e::SimulatorProcess>> sims_;
};
