#pragma once

#include <QProgressDialog>
#include <QString>

class QWidget;

namespace ruvo {

struct ProjectData;

// The busy indicator of a project save: application-modal, without cancel, and
// deaf to close requests, because a half-written save cannot be abandoned.
class ProjectSaveProgress : public QProgressDialog {
public:
    explicit ProjectSaveProgress(QWidget* parent);
    ~ProjectSaveProgress() override;

protected:
    void closeEvent(QCloseEvent* event) override;
};

// Saves `project` to `path` with a backup of an existing file and read-back
// verification on the CAD worker, while the GUI thread keeps painting behind the
// progress dialog. Returns once the file is written and verified; throws the
// save's error otherwise (after the dialog is hidden).
void saveProjectTask(QWidget* parent, const QString& path, ProjectData project);

} // namespace ruvo
