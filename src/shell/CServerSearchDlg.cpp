/*
 * Runs a dialog that broadcasts a discovery request and lists the recorders that answer. scan()
 * sends the request through the socket, and a repeating timer lets refresh() copy new answers into
 * the tree, so rows appear while the dialog is open. Rows hold plain text: recordOfRow() builds a
 * record back from the cells, and chooseRow() hands it on through serverChosen.
 */
#include "shell/CServerSearchDlg.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/Settings.h"
#include "protocol/MessageTypes.h"
#include "protocol/ServerSearchSocket.h"
#include "ui/Prompt.h"

CServerSearchDlg::CServerSearchDlg(QWidget* parent, std::string broadcast, int port)
    : QDialog(parent),
      broadcast_(broadcast.empty() ? Zu::Settings::broadcastAddress() : std::move(broadcast)),
      port_(port > 0 ? port : protocol::kDiscoveryPort),
      socket_(std::make_unique<ServerSearchSocket>()) {
    setWindowTitle(QStringLiteral("Scan"));
    setAccessibleName(QStringLiteral("Scan"));
    list_ = new QTreeWidget(this);
    list_->setAccessibleName(QStringLiteral("Recorders found"));
    list_->setRootIsDecorated(false);
    list_->setHeaderLabels({QStringLiteral("IP"), QStringLiteral("PORT"), QStringLiteral("NAME"),
                            QStringLiteral("MODEL"), QStringLiteral("VERSION")});
    const int widths[] = {110, 55, 170, 100, 100};
    for (int i = 0; i < 5; ++i) list_->setColumnWidth(i, widths[i]);
    connect(list_, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { chooseRow(list_->indexOfTopLevelItem(item)); });

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* scanButton = buttons->addButton(QStringLiteral("&Scan"), QDialogButtonBox::ActionRole);
    scanButton->setAccessibleName(QStringLiteral("Scan"));
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    ok->setAccessibleName(QStringLiteral("OK"));
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setAccessibleName(QStringLiteral("Cancel"));
    connect(scanButton, &QPushButton::clicked, this, &CServerSearchDlg::scan);
    // OK only closes the dialog; a recorder is handed on by activating its row.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(buttons);
    resize(600, 320);

    // Answers come back to the port the request left from. A loopback
    // broadcast address (tests, one machine) is heard on loopback only.
    const bool loopback = broadcast_.rfind("127.", 0) == 0;
    // A failed open is printed and the dialog still comes up.
    if (socket_->open(loopback ? "127.0.0.1" : "0.0.0.0") != 0)
        std::printf("CServerSearchDlg::CServerSearchDlg cannot open the discovery socket\n");
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &CServerSearchDlg::refresh);
    timer_->start(150);
    // Deferred to the event loop, so a warning from scan() does not come up inside the
    // constructor.
    QTimer::singleShot(0, this, &CServerSearchDlg::scan);
}

CServerSearchDlg::~CServerSearchDlg() {
    // The socket is stopped and waited for here, before the unique_ptr destroys it.
    socket_->stop();
    socket_->wait();
}

void CServerSearchDlg::scan() {
    // When sending fails, the method returns before clearing, so the rows of the previous scan
    // stay.
    if (socket_->scan(broadcast_, port_) < 0) {
        Prompt::current().warn(this, QStringLiteral("Network error"));
        return;
    }
    list_->clear();
    shown_ = 0;
}

void CServerSearchDlg::refresh() {
    const std::vector<ServerSearchSocket::Answer> answers = socket_->answers();
    // Fewer answers than rows means the socket's list was started afresh, so the rows are rebuilt
    // from the first answer.
    if (answers.size() < shown_) {
        list_->clear();
        shown_ = 0;
    }
    // Rows follow the order of the answers, and only the new tail is added: with shown_ at 2 and 5
    // answers, indexes 2 to 4 become rows.
    for (size_t i = shown_; i < answers.size(); ++i) {
        const ServerSearchSocket::Answer& a = answers[i];
        // recordOfRow() reads address, port and name back from columns 0, 1 and 2, so a change of
        // order must be made in both places.
        auto* item = new QTreeWidgetItem(
            {QString::fromStdString(a.address), QString::number(a.info.port),
             QString::fromStdString(a.info.name), QString::fromStdString(a.modelName),
             QString::fromStdString(a.info.firmware)});
        list_->addTopLevelItem(item);
    }
    shown_ = answers.size();
}

model::ServerRecord CServerSearchDlg::recordOfRow(int row) const {
    model::ServerRecord r{"", "", 0, "", "", false};
    // topLevelItem() gives null for a row out of range, -1 included; the caller then gets the
    // empty record with port 0.
    QTreeWidgetItem* item = list_->topLevelItem(row);
    if (!item) return r;
    r.name = item->text(2).toStdString();
    r.host = item->text(0).toStdString();
    r.port = item->text(1).toInt();
    return r;
}

void CServerSearchDlg::chooseRow(int row) {
    if (!list_->topLevelItem(row)) return;
    emit serverChosen(recordOfRow(row));
}
