#pragma once

#include <QStringList>
#include <QWidget>
#include <array>

#include "events/AlarmPaneModel.h"

class QGroupBox;
class QLabel;
class QPushButton;

namespace events {

// The alarm output dock's content: for the server selected in the server list,
// up to four output (relay) buttons "1" to "4" under "Out", which the user
// toggles, and up to sixteen input (sensor) indicators "1" to "16" under "In",
// which only show. A pushed button, or a lit indicator, is on.
//
// The user-interface thread only; connection threads hand their state reports
// over as queued calls.
class AlarmOutputPane : public QWidget {
    Q_OBJECT

  public:
    // `send` writes the alarm output request (type 121) to that server's
    // command connection; `request` asks it for its states (types 119, 123).
    AlarmOutputPane(AlarmPaneModel::SendOutput send, AlarmPaneModel::RequestStates request,
                    QWidget* parent = nullptr);

    // The server selected in the server list (also on first show, and when
    // the selected server's configuration arrived); `server` is the owner's
    // id of the entry, `name` what the pane calls it. Counts come from the
    // model code.
    void selectServer(const QString& server, bool hasCommand, int outputs, int inputs,
                      const QString& name = QString());
    // Nothing shown; `why` names it ("No server selected" when empty).
    void clearServer(const QString& why = QString());
    // The line that names the recorder the buttons drive.
    QLabel* serverLabel() const { return serverLabel_; }
    // The names of the selected server's outputs and inputs (its
    // configuration's); empty names show the number alone.
    void setNames(const QStringList& outputs, const QStringList& inputs);
    // State reports of any server (types 120 and 124); only the selected
    // server's change the pane.
    void setOutputState(const QString& server, int index, bool on);
    void setInputState(const QString& server, int index, bool active);

    const AlarmPaneModel& model() const { return model_; }
    QPushButton* outputButton(int index) const;
    QLabel* inputIndicator(int index) const;

  private:
    void refresh();

    AlarmPaneModel model_;
    QString serverName_;
    QString clearedWhy_;
    QLabel* serverLabel_ = nullptr;
    QGroupBox* outGroup_ = nullptr;
    QGroupBox* inGroup_ = nullptr;
    std::array<QPushButton*, AlarmPaneModel::kOutputs> outputs_{};
    std::array<QLabel*, AlarmPaneModel::kInputs> inputs_{};
};

}  // namespace events
