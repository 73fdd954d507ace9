#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "model/ServerRegistry.h"

class QPushButton;
class QTimer;
class QTreeWidget;
class ServerSearchSocket;

// The "Scan" dialog: finds recorders on the local network by a broadcast
// (to the VEYRA_BROADCAST_ADDRESS setting) and lists their answers (IP,
// PORT, NAME, MODEL, VERSION). A double-click on a row offers the server
// dialog filled with that recorder.
class CServerSearchDlg : public QDialog {
    Q_OBJECT

  public:
    // `broadcast` and `port` default to the setting and the discovery port.
    explicit CServerSearchDlg(QWidget* parent = nullptr, std::string broadcast = {}, int port = 0);
    ~CServerSearchDlg() override;

    // Sends the request again; "Network error" when it cannot be sent.
    void scan();
    QTreeWidget* list() const { return list_; }
    // The row's recorder as the server dialog starts with it.
    model::ServerRecord recordOfRow(int row) const;
    void chooseRow(int row);

  signals:
    void serverChosen(const model::ServerRecord& record);

  private:
    void refresh();

    std::string broadcast_;
    int port_;
    std::unique_ptr<ServerSearchSocket> socket_;
    QTreeWidget* list_;
    QTimer* timer_;
    size_t shown_ = 0;
};
