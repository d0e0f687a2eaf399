/*
 * Drives the terms dialog through its modal loop, using text files written to a temporary folder.
 * Each test registers a handler with whenModal and then calls confirmTerms, which does not return
 * until the handler closes the dialog. Acceptance is a digest of the terms and privacy texts kept
 * in QSettings, so it outlives the folder and the fixture has to clear it.
 */
#include "app/shell/terms_dialog.h"
#include "tests/support/when_modal.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDialog>
#include <QFile>
#include <QMessageBox>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace {

using varno_test::whenModal;

// Text of exactly `size` bytes in short lines (one long line is slow to lay out).
QByteArray lines(qint64 size)
{
    // Appends 80-byte lines until the size is reached, then cuts the excess: 99 bytes become one
    // full line and 19 characters.
    QByteArray text;
    while (text.size() < size)
        text += QByteArray(79, 'x') + '\n';
    text.truncate(size);
    return text;
}

class TermsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // The sizes lie within the accepted bounds, and the differing letters give each file its
        // own content.
        write("TERMS.txt", QByteArray(200, 't'));
        write("PRIVACY.txt", QByteArray(300, 'p'));
        write("THIRD_PARTY_NOTICES.txt", QByteArray(400, 'n'));
        // The settings belong to the application, not to the folder, so an acceptance from an
        // earlier test would otherwise suppress the dialog.
        QSettings().remove("legal/distributionAccepted");
    }

    void write(const char* name, const QByteArray& bytes)
    {
        // WriteOnly truncates, so a rewrite replaces the old text. The destructor closes the file,
        // which flushes it before confirmTerms reads it.
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // A missing key gives an empty string, which the tests read as nothing accepted.
    static QString stored() { return QSettings().value("legal/distributionAccepted").toString(); }

    QTemporaryDir folder;
};

TEST(TermsDigest, HashesTermsAZeroByteAndPrivacy)
{
    // The zero is added as a char because a literal with an embedded zero would be cut off there
    // on conversion.
    const QByteArray expected =
        QCryptographicHash::hash(QByteArray("terms") + '\0' + "privacy", QCryptographicHash::Sha256).toHex();
    EXPECT_EQ(ruvo::termsDigest("terms", "privacy"), QString::fromLatin1(expected));
    // The separator keeps text moved across the boundary from hashing alike.
    EXPECT_NE(ruvo::termsDigest("termsp", "rivacy"), ruvo::termsDigest("terms", "privacy"));
}

TEST_F(TermsTest, AcceptingStoresTheDigestAndContinueWaitsForTheCheckBox)
{
    bool continueWasDisabled = false;
    // The handler must be registered first, as the call below blocks while the dialog is open.
    whenModal([&](QWidget* modal) {
        EXPECT_EQ(modal->objectName(), "varnoTerms");
        EXPECT_EQ(modal->findChild<QTabWidget*>()->count(), 3);
        auto* proceed = modal->findChild<QPushButton*>("termsContinue");
        // Read before the box is ticked, because ticking it enables the button.
        continueWasDisabled = !proceed->isEnabled();
        modal->findChild<QCheckBox*>("termsAgree")->setChecked(true);
        proceed->click();
    });
    ASSERT_TRUE(ruvo::confirmTerms(nullptr, false, folder.path()));
    EXPECT_TRUE(continueWasDisabled);
    EXPECT_EQ(stored(), ruvo::termsDigest(QByteArray(200, 't'), QByteArray(300, 'p')));

    // Accepted texts ask nothing (a dialog here would block the test), even with new notices.
    write("THIRD_PARTY_NOTICES.txt", QByteArray(500, 'N'));
    // The notices are not part of the digest, so replacing them leaves the acceptance valid.
    EXPECT_TRUE(ruvo::confirmTerms(nullptr, false, folder.path()));
}

TEST_F(TermsTest, DecliningOrAChangedTextAsksAndStoresNothing)
{
    QSettings().setValue("legal/distributionAccepted", ruvo::termsDigest(QByteArray(200, 't'), QByteArray(300, 'p')));
    // Still 300 bytes with one letter changed, so comparing sizes would not notice it.
    write("PRIVACY.txt", QByteArray(299, 'p') + 'q');
    bool asked = false;
    whenModal([&](QWidget* modal) {
        asked = modal->objectName() == "varnoTerms";
        static_cast<QDialog*>(modal)->reject();
    });
    EXPECT_FALSE(ruvo::confirmTerms(nullptr, false, folder.path()));
    EXPECT_TRUE(asked);
    // Declining leaves the old digest in place rather than clearing it.
    EXPECT_EQ(stored(), ruvo::termsDigest(QByteArray(200, 't'), QByteArray(300, 'p')));
}

TEST_F(TermsTest, ReviewShowsTheTextsWithoutStoring)
{
    // Starts true so the test fails if no dialog appears.
    bool hasAgreeBox = true;
    whenModal([&](QWidget* modal) {
        hasAgreeBox = modal->findChild<QCheckBox*>() != nullptr;
        static_cast<QDialog*>(modal)->reject();
    });
    EXPECT_FALSE(ruvo::confirmTerms(nullptr, true, folder.path()));
    EXPECT_FALSE(hasAgreeBox);
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(TermsTest, TheLicencesTabKeepsTheShippedNoticesInTheirOwnLines)
{
    // Reads the notices from the build tree, so they must have been generated there before this
    // runs.
    QFile shipped(QStringLiteral(VARNO_BINARY_DIR "/app/THIRD_PARTY_NOTICES.txt"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    const QByteArray notices = shipped.readAll();
    write("THIRD_PARTY_NOTICES.txt", notices);
    QString shown;
    int lines = 0;
    int blocks = 0;
    whenModal([&](QWidget* modal) {
        auto* tabs = modal->findChild<QTabWidget*>();
        QTabBar* bar = tabs->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(2).center());
        auto* page = qobject_cast<QPlainTextEdit*>(tabs->currentWidget());
        if (page && tabs->currentIndex() == 2) {
            shown = page->toPlainText();
            auto* layout = qobject_cast<QPlainTextDocumentLayout*>(page->document()->documentLayout());
            for (QTextBlock block = page->document()->begin(); block.isValid(); block = block.next()) {
                // QPlainTextDocumentLayout lays blocks out lazily; without this call the line
                // count of a block not yet shown would be 0.
                layout->blockBoundingRect(block); // lays the block out
                lines += block.layout()->lineCount();
                ++blocks;
            }
        }
        // Outside the condition, so the dialog closes even when the page was not found.
        static_cast<QDialog*>(modal)->reject();
    });
    EXPECT_FALSE(ruvo::confirmTerms(nullptr, true, folder.path()));
    EXPECT_EQ(shown, QString::fromUtf8(notices));
    // Each line of the file is one line on the page, however wide the dialog.
    EXPECT_GT(blocks, 100);
    // A wrapped block would count more than one line and push the sum above the number of blocks.
    EXPECT_EQ(lines, blocks);
}

TEST_F(TermsTest, AMissingOrOutOfBoundsFileIsNamedAndRefused)
{
    struct Case {
        const char* name;
        qint64 size; // -1: removed
        bool accepted;
    };
    // Both ends of the range are tried: 99 bytes is refused and 100 accepted, 2097152 (2 MiB) is
    // accepted and one byte more refused.
    const Case cases[] = {
        {"TERMS.txt", 99, false},
        {"PRIVACY.txt", 2097153, false},
        {"THIRD_PARTY_NOTICES.txt", -1, false},
        {"THIRD_PARTY_NOTICES.txt", 100, true},
        {"TERMS.txt", 2097152, true},
    };
    for (const Case& c : cases) {
        if (c.size < 0)
            QFile::remove(folder.filePath(c.name));
        else
            write(c.name, lines(c.size));
        QString text;
        // Handles either dialog, so a wrong outcome fails an expectation instead of leaving a
        // window open and the test stuck.
        whenModal([&](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                text = box->text();
                box->accept();
            } else {
                modal->findChild<QCheckBox*>("termsAgree")->setChecked(true);
                modal->findChild<QPushButton*>("termsContinue")->click();
            }
        });
        EXPECT_EQ(ruvo::confirmTerms(nullptr, false, folder.path()), c.accepted) << c.name << " " << c.size;
        if (!c.accepted)
            EXPECT_EQ(text, QString::fromUtf8("找不到完整條款，請重新安裝。\nMissing notices. Please reinstall.\n") + c.name);
        else
            EXPECT_TRUE(text.isEmpty());
        // Puts back a file of valid size, so the next case has a single file out of the ordinary.
        write(c.name, QByteArray(150, 'r'));
        QSettings().remove("legal/distributionAccepted");
    }
}

} // namespace
