#include "model/SetupAbort.h"

namespace model {

bool isSetupAbortNotice(int eventClass, int code) {
    return eventClass == 1 && (code == 200 || code == 300 || code == 112 || code == 700);
}

}  // namespace model
