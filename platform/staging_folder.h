#pragma once

#include <QString>

namespace ruvo {

// A new private folder in `parent`, named ".varno-output-" and six random
// letters or digits, where a file is written before it takes its own name.
// Locked while the object lives and removed with all it holds when it goes;
// one that a killed program left, and nobody holds, is removed when the next
// staging folder is made beside it.
class StagingFolder {
public:
    explicit StagingFolder(const QString& parent);
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    bool isValid() const { return fd_ >= 0; }
    // The system's reason when the folder could not be made.
    const QString& errorString() const { return error_; }
    const QString& path() const { return path_; }
    QString filePath(const QString& name) const { return path_ + QLatin1Char('/') + name; }

private:
    QString path_;
    QString error_;
    int fd_ = -1;
};

} // namespace ruvo
