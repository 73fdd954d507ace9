/*
 * Ties the recorder's network settings to a form: addresses, ports, connection limits and, where
 * the profile has it, dynamic DNS. The constructor builds the widgets and connects each to its
 * field in config_.network, so edits are stored as they are made. Text fields are stored only
 * while their input is acceptable. present() goes the other way and fills the widgets from the
 * config. Addresses are 32-bit numbers in the config and dotted text on the page, converted by the
 * two helpers below.
 */
#include "setup/NetworkPage.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace setup {

namespace {

QString dotted(uint32_t a) {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(a >> 24)
        .arg((a >> 16) & 0xFF)
        .arg((a >> 8) & 0xFF)
        .arg(a & 0xFF);
}

bool parseDotted(const QString& text, uint32_t* out) {
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4) return false;
    uint32_t a = 0;
    for (const QString& p : parts) {
        bool ok = false;
        const uint v = p.toUInt(&ok);
        if (!ok || v > 255) return false;
        a = (a << 8) | v;
    }
    *out = a;
    return true;
}

QCheckBox* check(const QString& text, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    // A copy is needed because remove() edits the string in place. The accessible name drops the
    // mnemonic mark, so "U&PnP" is announced as "UPnP".
    QString plain = text;
    box->setAccessibleName(plain.remove(QLatin1Char('&')));
    return box;
}

}  // namespace

NetworkPage::NetworkPage(DVR::Config& config, const ModelProfile& profile, QWidget* parent)
    : SetupPage(config, profile, QStringLiteral("Network"), parent) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading_);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    using N = DVR::NetworkSetting;
    addRow(form, QStringLiteral("&IP address"), address("ip", &N::ip));
    addRow(form, QStringLiteral("&Subnet mask"), address("subnet", &N::subnet));
    addRow(form, QStringLiteral("&Gateway"), address("gateway", &N::gateway));
    addRow(form, QStringLiteral("DNS server &1"), address("dns1", &N::dns1));
    addRow(form, QStringLiteral("DNS server &2"), address("dns2", &N::dns2));
    dhcp_ = check(QStringLiteral("Get the address by &DHCP"), this);
    form->addRow(dhcp_);
    tcpPort_ = spinFor("NETSERVER", "tcpPort");
    addRow(form, QStringLiteral("&TCP port"), tcpPort_);
    udpPort_ = spinFor("NETSERVER", "udpPort");
    addRow(form, QStringLiteral("&UDP port"), udpPort_);
    webPort_ = spinFor("NETSERVER", "webSvrPort");
    addRow(form, QStringLiteral("&Web server port"), webPort_);
    maxConnect_ = spinFor("NETSERVER", "maxConnect");
    maxConnect_->setObjectName(QStringLiteral("maxConnect"));
    addRow(form, QStringLiteral("&Maximum connections"), maxConnect_);
    maxSearch_ = spinFor("NETSERVER", "maxSearch");
    addRow(form, QStringLiteral("Maximum &searches"), maxSearch_);
    upnp_ = check(QStringLiteral("Open the ports by U&PnP"), this);
    form->addRow(upnp_);

    // The handlers' [&n] refers to config_.network itself, not to this local name, so it stays
    // valid after the constructor returns for as long as the config lives.
    DVR::NetworkSetting& n = config_.network;
    connect(dhcp_, &QCheckBox::toggled, this, [&n](bool on) { n.usedhcp = on ? 1 : 0; });
    connect(upnp_, &QCheckBox::toggled, this, [&n](bool on) { n.useUpnpNatTraverse = on ? 1 : 0; });
    connect(tcpPort_, &QSpinBox::valueChanged, this, [&n](int v) { n.netServer.tcpPort = v; });
    connect(udpPort_, &QSpinBox::valueChanged, this, [&n](int v) { n.netServer.udpPort = v; });
    connect(webPort_, &QSpinBox::valueChanged, this, [&n](int v) { n.netServer.webSvrPort = v; });
    connect(maxConnect_, &QSpinBox::valueChanged, this,
            [&n](int v) { n.netServer.maxConnect = v; });
    connect(maxSearch_, &QSpinBox::valueChanged, this, [&n](int v) { n.netServer.maxSearch = v; });

    // Without DDNS in the profile neither the group nor its edits are created, which is why
    // present() tests ddns_ before touching them.
    if (profile.hasDdns()) {
        ddns_ = new QGroupBox(QStringLiteral("&Dynamic DNS"), this);
        ddns_->setCheckable(true);
        ddns_->setAccessibleName(QStringLiteral("Dynamic DNS"));
        auto* d = new QFormLayout(ddns_);
        ddnsServer_ = lineFor("DDNS", "server");
        addRow(d, QStringLiteral("Ser&ver"), ddnsServer_);
        ddnsId_ = lineFor("DDNS", "id");
        addRow(d, QStringLiteral("&ID"), ddnsId_);
        ddnsPassword_ = lineFor("DDNS", "password");
        // Masks only what is displayed; text() still returns the real characters, which the
        // handler below stores.
        ddnsPassword_->setEchoMode(QLineEdit::Password);
        addRow(d, QStringLiteral("Pass&word"), ddnsPassword_);
        ddnsDomain_ = lineFor("DDNS", "domain");
        addRow(d, QStringLiteral("D&omain"), ddnsDomain_);
        layout->addWidget(ddns_);
        connect(ddns_, &QGroupBox::toggled, this, [&n](bool on) { n.ddns.useDdns = on; });
        // Shared wiring for the four text fields. edit and field are captured by value because
        // they are parameters that end with this call, while the connection lives on. Text that is
        // not acceptable is skipped, so the config keeps the last accepted value.
        auto text = [this](QLineEdit* edit, std::string DVR::DdnsSetting::*field) {
            connect(edit, &QLineEdit::textChanged, this, [this, edit, field] {
                if (edit->hasAcceptableInput())
                    config_.network.ddns.*field = edit->text().toStdString();
            });
        };
        text(ddnsServer_, &DVR::DdnsSetting::server);
        text(ddnsId_, &DVR::DdnsSetting::id);
        text(ddnsPassword_, &DVR::DdnsSetting::password);
        text(ddnsDomain_, &DVR::DdnsSetting::domain);
    }
    layout->addStretch(1);
}

// Makes the edit for one address and records it with its field in addresses_, the list present()
// walks to refill the edits. An address added through here is thus both stored and shown without
// further code.
QLineEdit* NetworkPage::address(const char* key, uint32_t DVR::NetworkSetting::*field) {
    QLineEdit* edit = lineFor("NETWORK", key);
    edit->setObjectName(QString::fromLatin1(key));
    addresses_.push_back({edit, field});
    connect(edit, &QLineEdit::textChanged, this, [this, edit, field] {
        uint32_t a;
        // While an address is being typed, "192.168." for example, the parse fails and the field
        // keeps its earlier value; a is read only after parseDotted has set it.
        if (edit->hasAcceptableInput() && parseDotted(edit->text(), &a)) config_.network.*field = a;
    });
    return edit;
}

// The index and section are ignored because the recorder has one set of network settings.
void NetworkPage::present(int, const QString&) {
    const DVR::NetworkSetting& n = config_.network;
    for (const AddressField& a : addresses_)
        quietly(a.edit, [&](QLineEdit* w) { w->setText(dotted(n.*a.field)); });
    quietly(dhcp_, [&](QCheckBox* w) { w->setChecked(n.usedhcp != 0); });
    quietly(upnp_, [&](QCheckBox* w) { w->setChecked(n.useUpnpNatTraverse != 0); });
    showValue(tcpPort_, n.netServer.tcpPort);
    showValue(udpPort_, n.netServer.udpPort);
    showValue(webPort_, n.netServer.webSvrPort);
    showValue(maxConnect_, n.netServer.maxConnect);
    showValue(maxSearch_, n.netServer.maxSearch);
    if (ddns_) {
        quietly(ddns_, [&](QGroupBox* w) { w->setChecked(n.ddns.useDdns); });
        quietly(ddnsServer_,
                [&](QLineEdit* w) { w->setText(QString::fromStdString(n.ddns.server)); });
        quietly(ddnsId_, [&](QLineEdit* w) { w->setText(QString::fromStdString(n.ddns.id)); });
        quietly(ddnsPassword_,
                [&](QLineEdit* w) { w->setText(QString::fromStdString(n.ddns.password)); });
        quietly(ddnsDomain_,
                [&](QLineEdit* w) { w->setText(QString::fromStdString(n.ddns.domain)); });
    }
}

}  // namespace setup
