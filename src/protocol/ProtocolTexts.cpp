/*
 * Maps the status and result bytes of a recorder's answers to fixed English texts. A null result
 * means there is nothing to show, so callers test for it before they build a report. The texts are
 * string literals: they stay valid for the whole run and are not freed.
 */
#include "protocol/ProtocolTexts.h"

namespace protocol::text {

const char* loginRefusal(uint8_t code) {
    switch (code) {
        case 1:
            return "Invalid Password";
        case 2:
            return "Invalid ID";
        case 4:
            return "Server is SEARCH mode";
        case 5:
            return "Server is BACKUP mode";
        default:
            return nullptr;
    }
}

const char* searchStartRefusal(uint8_t status, uint8_t noData) {
    // The status wins over the flag: status 1 with noData 1 gives "Too many search connection". A
    // status other than 1 or 2 counts as no refusal unless the flag is set.
    if (status == 2) return "Invalid search parameter";
    if (status == 1) return "Too many search connection";
    if (noData != 0) return "No data";
    return nullptr;
}

const char* searchDataStatus(uint8_t status) {
    switch (status) {
        case 10:
            return "Server is Search";
        case 11:
            return "Server is Backup";
        case 20:
            return "Not ready SearchStartReq";
        case 21:
            return "Search Error";
        case 22:
            return "No Data";
        case 30:
            return "Hidden Channel";
        default:
            return nullptr;
    }
}

const char* upgradeResult(uint8_t result) {
    switch (result) {
        case 0:
            return "upgrade failed.";
        case 1:
            return "upgrade success.";
        case 2:
            return "is searching mode.";
        case 3:
            return "is backup mode.";
        default:
            return nullptr;
    }
}

}  // namespace protocol::text
