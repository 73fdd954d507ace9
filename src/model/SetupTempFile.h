#pragma once

#include <string>

namespace model {

// The temporary file that hands a copy of a recorder's configuration document
// to a setup library: created with mkstemp (mode 0600, a name beginning with
// "dvr_config") in the user's temporary folder, and removed when the object
// goes, whichever way the setup ends.
class SetupTempFile {
  public:
    SetupTempFile() = default;
    ~SetupTempFile();
    SetupTempFile(const SetupTempFile&) = delete;
    SetupTempFile& operator=(const SetupTempFile&) = delete;

    // $TMPDIR when it names a folder, else /tmp.
    static std::string temporaryFolder();

    // Creates the file in `folder` and writes `text` into it whole. False,
    // with a reason in *error and no file left behind, when it cannot.
    bool create(const std::string& folder, const std::string& text, std::string* error);
    const std::string& path() const { return path_; }

    // Removes the file now (also done by the destructor).
    void remove();

  private:
    std::string path_;
};

}  // namespace model
