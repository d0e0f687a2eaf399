/*
 * Runs the same checks on two ways of moving a file that must not overwrite its target. Each works
 * in its own temporary folder, first onto a taken name, then onto a free one, then with paths that
 * cannot work. A refusal must leave the existing files as they were and give the system's error
 * text.
 */
#include "platform/no_replace_rename.h"

#include "rescue_fixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

using namespace salvage_test;

namespace {

using Move = std::function<bool(const QString&, const QString&, QString&)>;

} // namespace

// The exclusive rename and its hard-link fallback keep the same promises.
TEST(NoReplaceRename, MovesToAFreeNameAndRefusesATakenOne)
{
    const std::pair<const char*, Move> moves[] = {
        {"rename", ruvo::renameNoReplace},
        {"link", ruvo::linkNoReplace},
    };
    for (const auto& [name, move] : moves) {
        QTemporaryDir dir;
        const QString from = dir.filePath("from");
        const QString to = dir.filePath("to");
        const QString taken = dir.filePath("taken");
        writeFile(from, "new");
        writeFile(taken, "old");
        QString error;

        EXPECT_FALSE(move(from, taken, error)) << name;
        EXPECT_EQ(error, "File exists") << name;
        EXPECT_EQ(readFile(taken), "old") << name;
        EXPECT_EQ(readFile(from), "new") << name;

        // The refusal above left its text in error, so it is emptied to show that success adds
        // none.
        error.clear();
        EXPECT_TRUE(move(from, to, error)) << name;
        EXPECT_TRUE(error.isEmpty()) << name;
        EXPECT_EQ(readFile(to), "new") << name;
        EXPECT_FALSE(QFile::exists(from)) << name;

        EXPECT_FALSE(move(dir.filePath("absent"), dir.filePath("other"), error)) << name;
        EXPECT_EQ(error, "No such file or directory") << name;
        // taken is a plain file, so no path can lie beneath it.
        EXPECT_FALSE(move(to, taken + "/beneath", error)) << name;
        EXPECT_EQ(error, "Not a directory") << name;
        EXPECT_EQ(readFile(to), "new") << name;
    }
}
