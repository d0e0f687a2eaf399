#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <functional>

namespace ruvo {

// Writes the copied model bytes unchanged as a new project file at `targetPath`
// (never replacing anything there), proves the written bytes, reads the file
// back with exact geometry and returns its summary. Refusals throw
// std::runtime_error with the user-facing text; kernel failures pass through.
QJsonObject saveAndVerifyRescue(const QByteArray& bytes, const QString& targetPath);

// Objects, groups, geometry objects, world bounds, size and scope of a
// published rescue file, read through the shared project reader.
QJsonObject readBackSummary(const QString& path);

// The body of a background rescue: the text the rescue dialog shows for the
// outcome, success or failure. Never throws.
QString runRescueTask(QByteArray bytes, QString targetPath);

// Lets tests change the disk between the steps of a rescue. Empty functions
// do nothing.
struct RescueSeam {
    // After the temporary file is proven, before it is renamed to the target.
    std::function<void(const QString& temporaryPath)> beforePublish;
    // After the rename, before the published file is compared.
    std::function<void(const QString& targetPath)> afterPublish;
};
void setRescueSeam(RescueSeam seam);

} // namespace ruvo
