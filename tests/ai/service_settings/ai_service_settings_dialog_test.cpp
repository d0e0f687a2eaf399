#include "ai/service_settings/ai_service_settings_dialog.h"
#include "ai/services/credentials.h"
#include "ai/services/provider_settings.h"
#include "tests/support/file_bytes.h"
#include "tests/support/private_keyring.h"
#include "tests/support/scoped_env.h"
#include "tests/support/when_modal.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTest>

#include <functional>

namespace {

QStringList logged;

void keepMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    logged.append(message);
}

// Opens the dialog, runs `steps` on it once it is shown, and returns whether
// it was saved.
bool withDialog(int initialProvider, const std::function<void(QDialog*)>& steps, bool english = true)
{
    varno_test::whenModal([steps](QWidget* modal) {
        auto* dialog = qobject_cast<QDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        steps(dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    return ruvo::showAiServiceSettings(nullptr, english, initialProvider);
}

void clickSave(QDialog* dialog)
{
    QPushButton* save = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save);
    QTest::mouseClick(save, Qt::LeftButton);
}

QString tabText(QDialog* dialog)
{
    auto* tabs = dialog->findChild<QTabWidget*>("aiConnectionTabs");
    return tabs->tabText(tabs->currentIndex());
}

class AiServiceSettingsDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!varno_test::insidePrivateKeyring())
            GTEST_SKIP() << "runs inside its private keyring";
        QSettings().remove(QStringLiteral("ai"));
        logged.clear();
        previous = qInstallMessageHandler(keepMessage);
    }
    void TearDown() override
    {
        if (varno_test::insidePrivateKeyring())
            qInstallMessageHandler(previous);
    }
    QtMessageHandler previous = nullptr;
};

} // namespace

TEST(AiServiceSettingsDialogRun, InAPrivateKeyring)
{
    varno_test::runInPrivateKeyring("AiServiceSettingsDialog.*");
}

TEST_F(AiServiceSettingsDialog, DefaultsChooseTabsAndSaveStoresCodexTwice)
{
    varno_test::ScopedEnv path("PATH", "/nonexistent");
    const bool saved = withDialog(9, [](QDialog* dialog) {
        EXPECT_EQ(dialog->objectName(), "aiServiceSettings");
        EXPECT_EQ(dialog->windowTitle(), "AI Service Settings");
        EXPECT_EQ(dialog->width(), 710);
        EXPECT_EQ(tabText(dialog), "Codex");
        auto* tabs = dialog->findChild<QTabWidget*>("aiConnectionTabs");
        QStringList titles;
        for (int i = 0; i < tabs->count(); ++i)
            titles << tabs->tabText(i);
        EXPECT_EQ(titles, (QStringList{"Codex", "OpenAI API", "Google Antigravity", "Gemini API", "Claude API", "Custom API"}));
        auto* modelDefault = dialog->findChild<QComboBox*>("aiModelDefault");
        auto* renderDefault = dialog->findChild<QComboBox*>("aiRenderDefault");
        EXPECT_EQ(modelDefault->count(), 5);
        EXPECT_EQ(renderDefault->count(), 6);
        EXPECT_EQ(renderDefault->currentText(), "Codex");
        EXPECT_EQ(dialog->findChild<QComboBox*>("aiModelId0")->currentText(), "Automatic");
        bool notFound = false;
        for (QLabel* label : dialog->findChildren<QLabel*>())
            notFound = notFound || label->text() == "Codex was not found.";
        EXPECT_TRUE(notFound);
        // Each provider chosen with the keyboard brings its tab forward.
        renderDefault->setFocus();
        for (const char* expected : {"OpenAI API", "Google Antigravity", "Gemini API", "Claude API", "Custom API"}) {
            QTest::keyClick(renderDefault, Qt::Key_Down);
            EXPECT_EQ(renderDefault->currentText(), expected);
            EXPECT_EQ(tabText(dialog), expected);
        }
        modelDefault->setFocus();
        QTest::keyClick(modelDefault, Qt::Key_Down);
        EXPECT_EQ(tabText(dialog), "OpenAI API");
        QTest::keyClick(modelDefault, Qt::Key_Up);
        EXPECT_EQ(tabText(dialog), "Codex");
        clickSave(dialog);
    });
    EXPECT_TRUE(saved);
    QSettings settings;
    EXPECT_EQ(settings.value("ai/modelProvider").toInt(), 0);
    EXPECT_EQ(settings.value("ai/renderProvider").toInt(), 3);
    EXPECT_EQ(settings.value("ai/providers/0/model").toString(), "");
    EXPECT_EQ(settings.value("ai/providers/0/renderModel").toString(), "");
    EXPECT_EQ(settings.value("ai/providers/5/renderModel").toString(), "gpt-image-2");
    // The render default, saved, opens the dialog on its tab.
    withDialog(3, [](QDialog* dialog) { EXPECT_EQ(tabText(dialog), "Custom API"); });
}

TEST_F(AiServiceSettingsDialog, AKeyEnteredIsInTheKeyringAndNowhereElseUntilRemoved)
{
    const QString key = QStringLiteral("sk-ant-window-test-%1").arg(QDateTime::currentMSecsSinceEpoch());
    EXPECT_TRUE(withDialog(2, [&](QDialog* dialog) {
        EXPECT_EQ(tabText(dialog), "Claude API");
        auto* field = dialog->findChild<QLineEdit*>("aiApiKey2");
        EXPECT_EQ(field->echoMode(), QLineEdit::Password);
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClicks(field, "  " + key + " ");
        clickSave(dialog);
    }));
    EXPECT_EQ(varno_test::keyringLookup("varno.ai.2"), key.toUtf8());
    QSettings().sync();
    EXPECT_FALSE(varno_test::fileBytes(QSettings().fileName()).contains(key.toUtf8()));
    EXPECT_FALSE(logged.join('\n').contains(key));

    // The stored key is never shown; an empty field keeps it.
    EXPECT_TRUE(withDialog(2, [&](QDialog* dialog) {
        EXPECT_TRUE(dialog->findChild<QLineEdit*>("aiApiKey2")->text().isEmpty());
        clickSave(dialog);
    }));
    EXPECT_EQ(varno_test::keyringLookup("varno.ai.2"), key.toUtf8());

    EXPECT_TRUE(withDialog(2, [&](QDialog* dialog) {
        auto* remove = dialog->findChild<QCheckBox*>("aiRemoveKey2");
        QTest::mouseClick(remove, Qt::LeftButton, {}, QPoint(5, remove->height() / 2));
        EXPECT_TRUE(remove->isChecked());
        EXPECT_FALSE(dialog->findChild<QLineEdit*>("aiApiKey2")->isEnabled());
        clickSave(dialog);
    }));
    EXPECT_TRUE(varno_test::keyringLookup("varno.ai.2").isEmpty());
    // Removing a key that was never stored saves fine.
    EXPECT_TRUE(withDialog(5, [&](QDialog* dialog) {
        auto* remove = dialog->findChild<QCheckBox*>("aiRemoveKey5");
        QTest::mouseClick(remove, Qt::LeftButton, {}, QPoint(5, remove->height() / 2));
        clickSave(dialog);
    }));
}

TEST_F(AiServiceSettingsDialog, RefusedEntriesWriteNothing)
{
    struct Case {
        const char* name;
        int tab;
        std::function<void(QDialog*)> edit;
        QString message;
        const char* focused;
    };
    const QString modelMessage = "Choose a model or enter a valid model ID. Never paste a key in a model field.";
    const QString keyMessage = "Paste just the API key, without Bearer or spaces.";
    const QString endpointMessage = "Use an HTTPS URL ending in /images/edits without credentials or query parameters.";
    auto typeInto = [](QDialog* dialog, const char* name, const QString& text) {
        QWidget* widget = dialog->findChild<QWidget*>(name);
        auto* edit = qobject_cast<QLineEdit*>(widget);
        if (auto* box = qobject_cast<QComboBox*>(widget))
            edit = box->lineEdit();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    };
    const Case cases[] = {
        {"key in a model field", 5, [&](QDialog* d) { typeInto(d, "aiRenderId5", "sk-proj-pasted"); }, modelMessage, "aiRenderId5"},
        {"empty model", 1, [&](QDialog* d) { d->findChild<QComboBox*>("aiModelId1")->lineEdit()->clear(); }, modelMessage, "aiModelId1"},
        {"key with a space", 2, [&](QDialog* d) { typeInto(d, "aiApiKey2", "Bearer sk-ant"); }, keyMessage, "aiApiKey2"},
        {"key with a line break", 2, [&](QDialog* d) { d->findChild<QLineEdit*>("aiApiKey2")->setText("sk-ant\nsk-two"); },
         keyMessage, "aiApiKey2"},
        {"plain http endpoint", 3, [&](QDialog* d) { typeInto(d, "aiCustomEndpoint", "http://edit.example.com/v1/images/edits"); },
         endpointMessage, "aiCustomEndpoint"},
        {"wrong endpoint path", 3, [&](QDialog* d) { typeInto(d, "aiCustomEndpoint", "https://edit.example.com/v1/images/edit"); },
         endpointMessage, "aiCustomEndpoint"},
    };
    for (const Case& c : cases) {
        QSettings().remove(QStringLiteral("ai"));
        QSettings().sync();
        const QByteArray before = varno_test::fileBytes(QSettings().fileName());
        const bool saved = withDialog(0, [&](QDialog* dialog) {
            auto* tabs = dialog->findChild<QTabWidget*>("aiConnectionTabs");
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->tabText(i) == ruvo::providerDisplayName(c.tab))
                    tabs->setCurrentIndex(i);
            c.edit(dialog);
            tabs->setCurrentIndex(0);
            clickSave(dialog);
            EXPECT_TRUE(dialog->isVisible()) << c.name;
            EXPECT_EQ(dialog->findChild<QLabel*>("aiSettingsInfo")->text(), c.message) << c.name;
            EXPECT_EQ(tabText(dialog), ruvo::providerDisplayName(c.tab)) << c.name;
            // The field the dialog gave the focus, whether or not its window is active yet.
            QWidget* focus = dialog->focusWidget();
            QWidget* field = dialog->findChild<QWidget*>(QString::fromLatin1(c.focused));
            EXPECT_TRUE(focus && (focus == field || field->isAncestorOf(focus)))
                << c.name;
        });
        EXPECT_FALSE(saved) << c.name;
        QSettings().sync();
        EXPECT_EQ(varno_test::fileBytes(QSettings().fileName()), before) << c.name;
        EXPECT_TRUE(varno_test::keyringLookup("varno.ai.2").isEmpty()) << c.name;
    }
}

TEST_F(AiServiceSettingsDialog, ChangingTheKeySourceOrEndpointClearsTheKey)
{
    withDialog(1, [](QDialog* dialog) {
        auto* key = dialog->findChild<QLineEdit*>("aiApiKey1");
        QTest::keyClicks(key, "AIza-typed");
        auto* source = dialog->findChild<QComboBox*>("aiGeminiPlatform");
        source->setFocus();
        QTest::keyClick(source, Qt::Key_Down);
        EXPECT_EQ(source->currentIndex(), 1);
        EXPECT_TRUE(key->text().isEmpty());
        auto* tabs = dialog->findChild<QTabWidget*>("aiConnectionTabs");
        tabs->setCurrentIndex(5);
        auto* customKey = dialog->findChild<QLineEdit*>("aiApiKey3");
        QTest::keyClicks(customKey, "sk-custom");
        auto* endpoint = dialog->findChild<QLineEdit*>("aiCustomEndpoint");
        endpoint->setFocus();
        QTest::keyClick(endpoint, Qt::Key_End);
        QTest::keyClick(endpoint, Qt::Key_Backspace);
        EXPECT_TRUE(customKey->text().isEmpty());
    });
}
