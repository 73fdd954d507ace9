#pragma once

#include <string>
#include <vector>

#include "dvrsim/Accounts.h"
#include "dvrsim/Scenario.h"

namespace dvrsim {

// What the recorder's configuration document says about this recorder.
struct DocumentInputs {
    const Scenario* scenario = nullptr;
    std::string serverName;
    std::string host;  // the listening address (the document's NETWORK ip)
    int port = 5000;   // NETSERVER tcpPort
    int discoveryPort = 5100;
    std::vector<Account> accounts;
};

// The recorder's configuration document "dvr_config": an INI text with every
// section the client reads (cameras of the eight kinds, motion, emergency,
// alarm inputs and outputs, SYSTEM, NETWORK, DDNS, NETSERVER, HOLIDAY,
// EMAILNOTIFY, BEEP, SCREEN, Storage, KEYPAD, FTP, USER) and the end marker
// ZENDFLAG. Passwords are enciphered under the password-store key setting.
// Empty when a password cannot be enciphered.
//
// This one file builds the document; once the configuration library can
// write a default document it is the only place to switch over.
std::string buildConfigDocument(const DocumentInputs& in);

// True when the text is a whole document: its ZENDFLAG section holds a non-zero endFlag.
bool isWholeDocument(const std::string& document);

}  // namespace dvrsim
