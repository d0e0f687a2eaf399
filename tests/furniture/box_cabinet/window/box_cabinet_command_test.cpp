// Box to Cabinet from the Furniture menu, through the real window and dialog.
#include "tests/app/shell/shell_test_support.h"
#include "tests/support/wait_until.h"
#include "tests/support/when_modal.h"

#include "furniture/dialogs/box_cabinet_dialog.h"
#include "furniture/dialogs/furniture_angle_preview.h"
#include "furniture/dialogs/ollama_request.h"
#include "furniture/generators/box_front.h"
#include "tests/furniture/box_cabinet/wardrobe_box.h"
#include "tests/support/ollama_stand_in.h"
#include "tests/support/type_text.h"
#include "viewport/widget/viewport.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace {

using shell_test::WindowTest;

using box_cabinet_test::frontFace;
using box_cabinet_test::pointOnFace;

ruvo::Entity box()
{
    return box_cabinet_test::wardrobeBox();
}

// A failed ASSERT returns from this helper only, so the calling test goes on and fails at its own
// wait for the dialog.
void openFurnitureEntry(ruvo::MainWindow& main)
{
    main.show();
    main.activateWindow();
    QMenu* furniture = nullptr;
    // The title is matched by part of its text, and with no break the last matching menu would be
    // kept.
    for (QAction* top : main.menuBar()->actions())
        if (top->text().contains(QStringLiteral("Furniture")))
            furniture = top->menu();
    ASSERT_NE(furniture, nullptr);
    QAction* entry = main.command(QStringLiteral("boxCabinet"));
    ASSERT_TRUE(entry->isEnabled());
    // popup() returns at once, unlike exec(), so the wait below makes sure the menu is up before
    // it gets a key.
    furniture->popup(main.mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(varno_test::waitUntil([&] { return furniture->isVisible(); }));
    // Return triggers the highlighted entry, so the entry has to be made active first.
    furniture->setActiveAction(entry);
    QTest::keyClick(furniture, Qt::Key_Return);
}

TEST_F(WindowTest, ASelectedBoxBecomesACabinetInOneUndoStep)
{
    const ruvo::Entity original = box();
    ruvo::MainWindow& main = withProject({original});
    // The selection names a face as well as the object; that is why the dialog already has a front
    // when it opens.
    main.viewport->selection.items = {{original.id, 1, frontFace(original)}};
    const std::size_t steps = main.document.undoIndex();

    // Set only once the checks before Convert have passed. A failed ASSERT inside the handler
    // leaves just the handler, so this flag is what carries the failure to the outer wait.
    bool seen = false;
    // The handler has to be registered before the menu entry is triggered, because it does all its
    // work while the dialog is open.
    varno_test::whenModal([&](QWidget* modal) {
        auto* dialog = dynamic_cast<ruvo::BoxCabinetDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        ASSERT_NE(dialog->front, nullptr); // the selected face
        auto* preset = dialog->findChild<QComboBox*>(QStringLiteral("boxCabinetPreset"));
        preset->showPopup();
        // Three steps down from row 0 land on row 3, which the index check confirms.
        QTest::keyClick(preset->view(), Qt::Key_Down);
        QTest::keyClick(preset->view(), Qt::Key_Down);
        QTest::keyClick(preset->view(), Qt::Key_Down);
        QTest::keyClick(preset->view(), Qt::Key_Return);
        EXPECT_EQ(preset->currentIndex(), 3); // open bookcase
        auto* convert = dialog->findChild<QPushButton*>(QStringLiteral("convertBoxCabinet"));
        // Choosing a preset is not enough: Convert stays disabled until a preview has been
        // generated.
        EXPECT_FALSE(convert->isEnabled());
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("generateBoxCabinetPreview")), Qt::LeftButton);
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("boxCabinetStatus"))->text(),
                  QStringLiteral("12 boards · shelves by bay 3 / 3 · 0 doors · 18 mm boards · 9 mm back"));
        ASSERT_TRUE(convert->isEnabled());
        seen = true;
        QTest::mouseClick(convert, Qt::LeftButton);
    });
    openFurnitureEntry(main);
    // Without the flag this could hold before the dialog has even appeared; without the second
    // half the document might be read while the dialog is still open.
    ASSERT_TRUE(varno_test::waitUntil([&] { return seen && !QApplication::activeModalWidget(); }));

    const auto& objects = main.document.data().objects;
    // The 12 boards named in the status text plus the group that holds them.
    ASSERT_EQ(objects.size(), 13u);
    // The group takes over the box's id, so the selection checked below still points at a live
    // object.
    EXPECT_EQ(objects.front().id, original.id);
    EXPECT_EQ(objects.front().kind, ruvo::EntityKind::Group);
    EXPECT_TRUE(objects.front().furniture);
    EXPECT_EQ(main.viewport->selectedId(), original.id);
    EXPECT_EQ(main.document.undoIndex(), steps + 1);

    // One undo must restore the whole original entity, not just its id, and redo must bring the
    // group back under that same id.
    main.document.undo();
    ASSERT_EQ(main.document.data().objects.size(), 1u);
    EXPECT_EQ(main.document.data().objects.front(), original);
    main.document.redo();
    EXPECT_EQ(main.document.data().objects.size(), 13u);
    EXPECT_EQ(main.document.data().objects.front().id, original.id);
}

TEST_F(WindowTest, AWrittenRequestThroughTheLocalModelBecomesTheCabinet)
{
    varno_test::OllamaStandIn server;
    server.on("/api/tags", [](const varno_test::OllamaStandIn::Request&, QTcpSocket* s) {
        varno_test::OllamaStandIn::reply(s, 200, varno_test::OllamaStandIn::tags({"qwen3:4b"}));
    });
    server.on("/api/chat", [](const varno_test::OllamaStandIn::Request& r, QTcpSocket* s) {
        // The layout answers the request typed below, and only that one.
        const QJsonArray messages = QJsonDocument::fromJson(r.body).object().value(QStringLiteral("messages")).toArray();
        // The typed text must arrive unchanged as the second of exactly two messages. Anything
        // else gets a one-bay layout without doors, which cannot produce the status text expected
        // later.
        const bool asked = messages.size() == 2
            && messages[1].toObject().value(QStringLiteral("content")).toString() == QStringLiteral("平均分三格，中間兩塊板，兩邊各一塊，雙門，唔使背板");
        // In a raw literal the backslashes stay in the text. They are needed because the layout is
        // JSON placed inside a JSON string: the outer parse turns \" into plain quotes and leaves
        // a document that can be parsed again.
        const QByteArray answer = asked ? R"({\"shelves\":[1,2,1],\"leftShelves\":-1,\"rightShelves\":-1,\"doors\":2,)"
                                          R"(\"back\":false,\"thickness\":18,\"unsupported\":\"\"})"
                                        : R"({\"shelves\":[0],\"leftShelves\":-1,\"rightShelves\":-1,\"doors\":0,)"
                                          R"(\"back\":true,\"thickness\":18,\"unsupported\":\"wrong request\"})";
        varno_test::OllamaStandIn::reply(s, 200, R"({"message":{"role":"assistant","content":")" + answer + R"("},"done":true})");
    });
    ruvo::setOllamaPortForTests(server.port());
    const ruvo::Entity original = box();
    ruvo::MainWindow& main = withProject({original});
    // Only the object is selected here, no face, so the dialog opens without a front and the test
    // has to pick one in the preview.
    main.viewport->selectObjects({original.id});
    const std::size_t steps = main.document.undoIndex();

    bool seen = false;
    varno_test::whenModal([&](QWidget* modal) {
        auto* dialog = dynamic_cast<ruvo::BoxCabinetDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->front, nullptr);
        auto* preview = dialog->findChild<ruvo::FurnitureAnglePreview*>(QStringLiteral("boxCabinetPreview"));
        // The search for a clickable point reads the preview's picks, so it waits until a frame
        // has been drawn.
        ASSERT_TRUE(varno_test::waitUntil([&] { return !preview->framePending() && !preview->shownImage().isNull(); }));
        const QPoint front = pointOnFace(*preview, frontFace(original));
        ASSERT_FALSE(front.isNull());
        QTest::mouseClick(preview, Qt::LeftButton, {}, front);
        ASSERT_NE(dialog->front, nullptr);

        QTabBar* tabs = dialog->findChild<QTabWidget*>(QStringLiteral("boxCabinetModes"))->tabBar();
        // tabRect() is in the tab bar's own coordinates, so the click goes to the bar and not to
        // the tab widget.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        auto* generate = dialog->findChild<QPushButton*>(QStringLiteral("generateBoxCabinetPreview"));
        auto* field = dialog->findChild<QPlainTextEdit*>(QStringLiteral("boxCabinetInstructions"));
        field->setFocus();
        varno_test::typeText(field, QStringLiteral("平均分三格，中間兩塊板，兩邊各一塊，雙門，唔使背板"));
        ASSERT_TRUE(varno_test::waitUntil([&] { return generate->isEnabled(); }));
        QTest::mouseClick(generate, Qt::LeftButton);
        auto* convert = dialog->findChild<QPushButton*>(QStringLiteral("convertBoxCabinet"));
        // The layout comes back over a socket, so Convert is waited for here, while the preset
        // test can check it straight after the click.
        ASSERT_TRUE(varno_test::waitUntil([&] { return convert->isEnabled(); }));
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("boxCabinetStatus"))->text(),
                  QStringLiteral("12 boards · shelves by bay 1 / 2 / 1 · 2 doors · 18 mm boards · no back · Inset doors, 2 mm gaps"));
        seen = true;
        QTest::mouseClick(convert, Qt::LeftButton);
    });
    openFurnitureEntry(main);
    ASSERT_TRUE(varno_test::waitUntil([&] { return seen && !QApplication::activeModalWidget(); }));
    // Back to Ollama's usual port, so that later tests in the same process do not call a server
    // that ends with this test.
    ruvo::setOllamaPortForTests(11434);

    const auto& objects = main.document.data().objects;
    ASSERT_EQ(objects.size(), 13u);
    EXPECT_EQ(objects.front().id, original.id);
    EXPECT_TRUE(objects.front().furniture);
    EXPECT_EQ(main.document.undoIndex(), steps + 1);
    // One click on Generate makes exactly one chat request, with no repeat when converting.
    EXPECT_EQ(server.count("/api/chat"), 1);
    main.document.undo();
    ASSERT_EQ(main.document.data().objects.size(), 1u);
    EXPECT_EQ(main.document.data().objects.front(), original);
}

// No modal handler is needed: the refusal arrives in the fixture's message list, and endsWith
// leaves room for text before it.
TEST_F(WindowTest, TwoSelectedObjectsAreRefusedWithNothingChanged)
{
    const ruvo::Entity a = box(), b = box();
    ruvo::MainWindow& main = withProject({a, b});
    main.viewport->selectObjects({a.id, b.id});
    main.command(QStringLiteral("boxCabinet"))->trigger();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().endsWith(QStringLiteral("請先選取一個長方體。 / Select one rectangular solid first.")));
    EXPECT_EQ(main.document.data().objects.size(), 2u);
}

} // namespace
