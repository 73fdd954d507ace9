#pragma once

// The exports of a setup library (setup/kelp.so, setup/kelp2.so), looked up
// by name and called with C linkage. Texts are UTF-8.
//
// name:       called once right after loading, if present; the result is not used.
// show:       host, login user and password of the server entry, the path of
//             the temporary file that holds the copy of the recorder's
//             configuration document, the model code and variant from the
//             recorder's description and its 16-bit device word. Runs the
//             library's modal interface on the calling (user-interface) thread
//             and returns when it is closed; the edited document, with its end
//             marker, is then in the file. The result is not used.
// disconnect: makes a running `show` return soon; optional. Safe to call from
//             any thread.
extern "C" {
typedef int (*VeyraSetupNameFn)(void);
typedef int (*VeyraSetupShowFn)(const char* host, const char* user, const char* password,
                                const char* configPath, int modelCode, int variant, int deviceWord);
typedef void (*VeyraSetupDisconnectFn)(void);
}
