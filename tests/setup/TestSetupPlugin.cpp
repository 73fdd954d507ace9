// A setup library for tests, with the exports of the real one. Driven by the
// environment of the test process:
//   VEYRA_TEST_SETUP_RECORD  file to which each call appends a line:
//                            "library PATH" and "name" on name(); "show" with
//                            the seven arguments, one per line, and "mode
//                            OCTAL" of the document file; "disconnect";
//                            "returned".
//   VEYRA_TEST_SETUP_EDIT    edits "SECTION/key=value;..." applied to the
//                            document file's text.
//   VEYRA_TEST_SETUP_WAIT    "disconnect": run the event loop until
//                            disconnect() (at most 30 s); "ms:N": run it N ms.
#include <dlfcn.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::mutex g_lock;
QEventLoop* g_loop = nullptr;  // guarded by g_lock
std::atomic<bool> g_disconnected{false};

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

void record(const std::string& line) {
    const std::string path = env("VEYRA_TEST_SETUP_RECORD");
    if (path.empty()) return;
    std::ofstream out(path, std::ios::app);
    out << line << "\n";
}

std::string ownPath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&record), &info) && info.dli_fname) return info.dli_fname;
    return "?";
}

// Sets key = value in [section] of an INI text, adding the key when missing.
std::string edited(const std::string& text, const std::string& section, const std::string& key,
                   const std::string& value) {
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    const std::string header = "[" + section + "]";
    bool inSection = false;
    bool replaced = false;
    size_t insertAt = std::string::npos;
    for (size_t i = 0; i < lines.size() && !replaced; ++i) {
        const std::string& l = lines[i];
        if (!l.empty() && l[0] == '[') {
            if (inSection) break;
            inSection = l == header;
            if (inSection) insertAt = i + 1;
            continue;
        }
        if (!inSection) continue;
        const size_t eq = l.find('=');
        std::string k = l.substr(0, eq);
        while (!k.empty() && k.back() == ' ')
            k.pop_back();
        if (eq != std::string::npos && k == key) {
            lines[i] = key + " = " + value;
            replaced = true;
        }
    }
    if (!replaced && insertAt != std::string::npos)
        lines.insert(lines.begin() + long(insertAt), key + " = " + value);
    std::string out;
    for (const std::string& l : lines)
        out += l + "\n";
    return out;
}

void applyEdits(const std::string& path) {
    const std::string edits = env("VEYRA_TEST_SETUP_EDIT");
    if (edits.empty()) return;
    std::ifstream in(path);
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    std::istringstream list(edits);
    for (std::string edit; std::getline(list, edit, ';');) {
        const size_t slash = edit.find('/');
        const size_t eq = edit.find('=');
        if (slash == std::string::npos || eq == std::string::npos || eq < slash) continue;
        text = edited(text, edit.substr(0, slash), edit.substr(slash + 1, eq - slash - 1),
                      edit.substr(eq + 1));
    }
    std::ofstream out(path, std::ios::trunc);
    out << text;
}

}  // namespace

TEST_EXPORT int name(void) {
    record("library " + ownPath());
    record("name");
    return 0;
}

TEST_EXPORT int show(const char* host, const char* user, const char* password,
                     const char* configPath, int modelCode, int variant, int deviceWord) {
    record("show");
    record(host);
    record(user);
    record(password);
    record(configPath);
    record(std::to_string(modelCode));
    record(std::to_string(variant));
    record(std::to_string(deviceWord));
    struct stat st {};
    if (::stat(configPath, &st) == 0) {
        char mode[16];
        std::snprintf(mode, sizeof mode, "mode %o", unsigned(st.st_mode & 0777));
        record(mode);
    }
    applyEdits(configPath);

    const std::string wait = env("VEYRA_TEST_SETUP_WAIT");
    if (!wait.empty() && QCoreApplication::instance()) {
        QEventLoop loop;
        {
            std::lock_guard<std::mutex> guard(g_lock);
            g_loop = &loop;
        }
        int ms = 30000;
        if (wait.rfind("ms:", 0) == 0) ms = std::atoi(wait.c_str() + 3);
        // A timer of its own, gone when show returns: nothing of this
        // library may stay queued once the host unloads it.
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.start(ms);
        if (!(wait == "disconnect" && g_disconnected.load())) loop.exec();
        std::lock_guard<std::mutex> guard(g_lock);
        g_loop = nullptr;
    }
    g_disconnected = false;
    record("returned");
    return 0;
}

TEST_EXPORT void disconnect(void) {
    record("disconnect");
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_loop) {
        g_disconnected = true;
        return;
    }
    if (env("VEYRA_TEST_SETUP_WAIT") == "disconnect")
        QMetaObject::invokeMethod(g_loop, "quit", Qt::QueuedConnection);
}
