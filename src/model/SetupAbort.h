#pragma once

namespace model {

// Whether a recorder's notice ends a running setup: class 1 with code 200
// (configuration changed), 300, 112 or 700 — from any server, not only the
// one being set up.
bool isSetupAbortNotice(int eventClass, int code);

}  // namespace model
