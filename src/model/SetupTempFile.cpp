#include "model/SetupTempFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace model {

SetupTempFile::~SetupTempFile() {
    remove();
}

std::string SetupTempFile::temporaryFolder() {
    const char* env = std::getenv("TMPDIR");
    struct stat st;
    if (env && *env && ::stat(env, &st) == 0 && S_ISDIR(st.st_mode)) return env;
    return "/tmp";
}

bool SetupTempFile::create(const std::string& folder, const std::string& text, std::string* error) {
    remove();
    std::string pattern = folder;
    if (pattern.empty()) pattern = ".";
    if (pattern.back() != '/') pattern += '/';
    pattern += "dvr_configXXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkstemp opens the file with mode 0600.
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        if (error) *error = std::strerror(errno);
        return false;
    }
    path_.assign(name.data());
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (error) *error = std::strerror(n < 0 ? errno : EIO);
            ::close(fd);
            remove();
            return false;
        }
        done += size_t(n);
    }
    if (::close(fd) != 0) {
        if (error) *error = std::strerror(errno);
        remove();
        return false;
    }
    return true;
}

void SetupTempFile::remove() {
    if (path_.empty()) return;
    ::unlink(path_.c_str());
    path_.clear();
}

}  // namespace model
