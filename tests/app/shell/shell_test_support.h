#pragma once

#include "app/shell/main_window.h"
#include "app/dialogs/shell_dialogs.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QSettings>

#include <memory>
#include <vector>

namespace shell_test {

// A window on a clean settings store with every dialog answered by the test:
// message boxes are recorded and answered with `answer`.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings().clear();
        QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
        ruvo::shellDialogs() = {};
        ruvo::shellDialogs().message = [this](QWidget*, QMessageBox::Icon, const QString& title, const QString& text,
                                           QMessageBox::StandardButtons, QMessageBox::StandardButton) {
            messages.append(title + QStringLiteral(": ") + text);
            return answer;
        };
    }

    void TearDown() override
    {
        if (window)
            window->document.markSaved(); // closing must not ask
        window.reset();
        ruvo::shellDialogs() = {};
        QSettings().clear();
    }

    ruvo::MainWindow& open(bool english = true)
    {
        QSettings().setValue(QStringLiteral("english"), english);
        window = std::make_unique<ruvo::MainWindow>();
        return *window;
    }

    // An English window showing a project of the given objects.
    ruvo::MainWindow& withProject(std::vector<ruvo::Entity> objects)
    {
        ruvo::MainWindow& main = open(true);
        ruvo::ProjectData project;
        project.objects = std::move(objects);
        main.document.reset(project);
        main.refresh();
        return main;
    }

    // Lets the window's deferred refresh run.
    static void settle()
    {
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }

    std::unique_ptr<ruvo::MainWindow> window;
    QStringList messages;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
};

// Answers the image export's dialog with its smallest size, 640 x 360, and
// its save question with `path`.
inline void answerRenderExport(const QString& path)
{
    ruvo::shellDialogs().dialog = [](QDialog& dialog) {
        auto* sizes = dialog.findChild<QComboBox*>(QStringLiteral("renderImageSize"));
        if (!sizes)
            return int(QDialog::Rejected);
        sizes->setCurrentIndex(sizes->count() - 1);
        return int(QDialog::Accepted);
    };
    ruvo::shellDialogs().saveFileName = [path](QWidget*, const QString&, const QString&, const QString&) { return path; };
}

} // namespace shell_test
