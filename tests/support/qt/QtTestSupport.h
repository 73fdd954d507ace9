#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "support/TempDir.h"
#include "ui/Prompt.h"

// Helpers of the window tests: a prompt that records every message box and
// answers questions from a script, settings and data folders of their own,
// and waiting while the event loop runs.
namespace veyra_qt_test {

class ScriptedPrompt : public Prompt {
  public:
    ScriptedPrompt() { Prompt::install(this); }
    ~ScriptedPrompt() override { Prompt::install(nullptr); }

    void inform(QWidget*, const QString& text) override { shown(text); }
    void warn(QWidget*, const QString& text) override { shown(text); }
    Answer ask(QWidget*, const QString& text) override {
        shown(text);
        if (answers.empty()) return Answer::kYes;
        const Answer a = answers.front();
        answers.pop_front();
        return a;
    }

    QStringList texts;
    std::deque<Answer> answers;
    // Called while a box "is open" (to let other notices arrive meanwhile).
    std::function<void(const QString&)> whileOpen;

    int count(const QString& text) const { return static_cast<int>(texts.count(text)); }
    bool has(const QString& text) const { return texts.contains(text); }

  private:
    void shown(const QString& text) {
        texts << text;
        if (whileOpen) whileOpen(text);
    }
};

// A data folder and a settings folder (QSettings' user scope) of the test's own.
class Folders {
  public:
    Folders();
    ~Folders();
    const std::string& data() const { return data_.path(); }
    std::string dataFile(const std::string& name) const { return data_.file(name); }
    QString settingsFile() const;

  private:
    veyra_test::TempDir data_;
    veyra_test::TempDir settings_;
};

// Runs the event loop until `done` is true or `timeout` passes; the result of `done`.
bool waitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));
// Runs the event loop for a while.
void spin(std::chrono::milliseconds time);

}  // namespace veyra_qt_test
