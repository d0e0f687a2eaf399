#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace ruvo {

// Saves whose work is costly to make again (a long render): the target is
// checked before the work starts, and a write that fails after it does is
// told with the system's reason and offered another name, so nothing made is
// lost without the user saying so.

// askSaveFilePath with the ".<suffix>" rule, then a check that the file can
// be written there; a name that cannot be is told with the reason and another
// is asked for. Empty when the user gives up.
QString askWritableSaveFilePath(QWidget* parent, const QString& title, const QString& filter, const QString& suffix,
    const QString& start = {});

// askExistingDirectory, asking again the same way for a folder that takes no new file.
QString askWritableDirectory(QWidget* parent, const QString& title);

// Runs write(path, errorText) until it succeeds; after each failure the user
// is told the name and the reason and either picks another name through the
// save dialog or discards. True once written, with `path` the name written.
bool saveOfferingOtherNames(QWidget* parent, const QString& title, const QString& filter, const QString& suffix,
    QString& path, const std::function<bool(const QString& path, QString& errorText)>& write);

} // namespace ruvo
