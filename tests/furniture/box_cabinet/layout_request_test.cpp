// Written layout requests read by fixed phrases, and the local model's answer.
#include "furniture/generators/layout_request.h"
#include "furniture/generators/model_layout_answer.h"
#include "tests/support/error_text.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

using varno_test::errorOf;

// Expected both for a blank request and for one that is too long.
const std::string lengthText =
    "請輸入最多 1000 字的櫃格、層板及門板要求。 / Describe the bays, shelves and doors in up to 1000 characters.";
const std::string conflictText = "同一項有兩個不同要求，請保留一個。 / Conflicting instructions. Keep one value per setting.";
// Expected for a bay count outside 1 to 7, and also when a left or right phrase meets a bay count
// other than 2.
const std::string bayText = "可設 1 至 7 格；指定左右層板時請用 2 格。 / Use 1–7 bays, or 2 when specifying left/right shelves.";

// The template holds %1 twice, and a single arg() call fills both places, so the instruction
// appears in the Chinese half and in the English half.
std::string unsupportedText(const char* instruction)
{
    return QStringLiteral("未能處理「%1」。請將每項要求用逗號分開。 / Unsupported instruction: %1. Separate instructions with commas.")
        .arg(QString::fromUtf8(instruction))
        .toStdString();
}

// The defaults are what a request gets for settings it does not mention: no doors, a back, 18 mm
// boards. "please make 2 bays with 3 shelves" therefore expects just layout({3, 3}).
ruvo::BoxCabinetLayout layout(std::vector<int> shelves, int doors = 0, bool back = true, double thickness = 18)
{
    ruvo::BoxCabinetLayout l;
    l.shelves = std::move(shelves);
    l.doors = doors;
    l.back = back;
    l.thickness = thickness;
    return l;
}

// Naming a side implies two bays, with the other side at 0 unless a further phrase fills it: "left
// 3 shelves, 2 shelves per bay" gives {3, 2}. Saying the same value twice is no conflict. "20
// shelves" passes here because the parser does not apply the shelf limit. Full-width letters,
// digits and spaces read like plain ones.
TEST(LayoutRequest, FixedPhrasesGiveTheLayout)
{
    const struct {
        const char* text;
        ruvo::BoxCabinetLayout expected;
    } cases[] = {
        {"三格，每格兩塊層板，雙門，唔要背板，板厚18mm", layout({2, 2, 2}, 2, false, 18)},
        {"please make 2 bays with 3 shelves", layout({3, 3})},
        {"left 3 shelves, right open", layout({3, 0})},
        {"左邊掛衫，右邊四層板", layout({0, 4})},
        {"left 3 shelves", layout({3, 0})},
        {"left 3 shelves, 2 shelves per bay", layout({3, 2})},
        {"left 2 shelves, 2 bays", layout({2, 0})},
        {"3 bays, 3 bays", layout({0, 0, 0})},
        {"2 doors, double doors", layout({0}, 2)},
        {"十二層板", layout({12})},
        {"20 shelves", layout({20})},
        {"board thickness 18.5", layout({0}, 0, true, 18.5)},
        {"Double Doors", layout({0}, 2)},
        {"我想要四格 and 單門 with no back", layout({0, 0, 0, 0}, 1, false)},
        {"右格留空；左面有3塊層板。用 25 毫米板", layout({3, 0}, 0, true, 25)},
        {"櫃身分成三格同埋冇門再加背板", layout({0, 0, 0}, 0, true)},
        {"\u3000Ｌｅｆｔ　３　ｓｈｅｌｖｅｓ\u3000", layout({3, 0})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ruvo::parseLayoutRequest(QString::fromUtf8(c.text)), c.expected);
    }
}

// The quoted instruction shows where the parser stopped. The mark in 三格、兩門 does not separate
// instructions, so the whole text comes back, while a bare 我想 leaves an empty instruction to
// quote. Four decimals are refused, not rounded. The length is judged after normalising: 999
// letters and the one-character sign are 1000 characters as typed but 1001 once the sign becomes
// "mm".
TEST(LayoutRequest, RefusalsNameTheProblem)
{
    const struct {
        QString text;
        std::string message;
    } cases[] = {
        {QStringLiteral("right 2 shelves, 3 bays"), bayText},
        {QStringLiteral("left 1 shelf, 3 bays"), bayText},
        {QStringLiteral("0 bays"), bayText},
        {QStringLiteral("8 bays"), bayText},
        {QStringLiteral("3 bays, 4 bays"), conflictText},
        {QStringLiteral("board thickness 18, 19mm板"), conflictText},
        {QStringLiteral("18.1234mm板"), unsupportedText("18.1234mm板")},
        {QStringLiteral("2 bays, 我想"), unsupportedText("")},
        {QStringLiteral("三格、兩門"), unsupportedText("三格、兩門")},
        {QStringLiteral("single doors"), unsupportedText("single doors")},
        {QStringLiteral("   "), lengthText},
        {QString(1001, QLatin1Char('a')), lengthText},
        // The one-character millimetre sign becomes "mm" under NFKC.
        {QString(999, QLatin1Char('a')) + QChar(0x339C), lengthText},
    };
    for (const auto& c : cases) {
        // Cuts the trace to 40 characters, because some cases are about a thousand characters
        // long.
        SCOPED_TRACE(c.text.left(40).toStdString());
        EXPECT_EQ(errorOf([&] { ruvo::parseLayoutRequest(c.text); }), c.message);
    }
}

// A word that is no number gives 0, the same as 零, so the result alone does not tell the two
// apart. Larger values such as 99 pass, as limits are applied by the callers.
TEST(LayoutRequest, CountWords)
{
    const std::pair<const char*, int> cases[] = {{"兩", 2}, {"两", 2}, {"十", 10}, {"十一", 11}, {"十二", 12},
                                                 {"零", 0}, {"九", 9},  {"07", 7},  {"99", 99},  {"x", 0}};
    for (const auto& [word, value] : cases)
        EXPECT_EQ(ruvo::parseCountWord(QString::fromUtf8(word)), value) << word;
}

// A chat reply whose message content is `answer`.
QByteArray chatReply(const QString& answer, bool done = true)
{
    // The answer travels as a string inside the reply, so its JSON is escaped here and has to be
    // parsed a second time. With done false the same answer counts as unfinished and is refused.
    const QJsonObject reply{{QStringLiteral("model"), QStringLiteral("qwen3:4b")},
                            {QStringLiteral("message"),
                             QJsonObject{{QStringLiteral("role"), QStringLiteral("assistant")},
                                         {QStringLiteral("content"), answer}}},
                            {QStringLiteral("done"), done}};
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

// The refusal cases are made by replacing pieces of this text, so key order and the lack of spaces
// matter. If a piece is no longer found, the answer stays valid and that case fails.
const char* const validSide =
    R"({"shelves":[],"leftShelves":0,"rightShelves":3,"doors":2,"back":true,"thickness":18,"unsupported":""})";

// Bays come in one of two forms: an empty shelves list with both side counts set, or a filled list
// with both sides at -1. Sides 0 and 3 become the layout {0, 3}. An unsupported text of blanks
// counts as empty.
TEST(ModelAnswer, ValidAnswersBecomeLayouts)
{
    EXPECT_EQ(ruvo::parseModelAnswer(chatReply(QString::fromUtf8(validSide))), layout({0, 3}, 2, true, 18));
    EXPECT_EQ(ruvo::parseModelAnswer(chatReply(QStringLiteral(
                  R"({"shelves":[2,2,2],"leftShelves":-1,"rightShelves":-1,"doors":0,"back":false,"thickness":20,"unsupported":""})"))),
              layout({2, 2, 2}, 0, false, 20));
    EXPECT_EQ(ruvo::parseModelAnswer(chatReply(QStringLiteral(
                  R"({"shelves":[1],"leftShelves":-1,"rightShelves":-1,"doors":1,"back":true,"thickness":12.5,"unsupported":"   "})"))),
              layout({1}, 1, true, 12.5));
}

// Mixed or absent bay forms, values out of range, wrong types, and extra or absent keys share the
// general message. A count of 13 or 2.5 in a bay has its own. A real unsupported text is passed on
// to the user, cut to 300 characters.
TEST(ModelAnswer, AnswersOutsideTheRecordAreRefused)
{
    const std::string invalid = "本機模型未回傳有效排板資料。 / The local model returned an invalid layout.";
    const std::string shelfCount = "本機模型回傳的層板數量無效。 / Invalid shelf count from the local model.";
    const QString side = QString::fromUtf8(validSide);
    // Edits a copy of the valid answer, so one case cannot change the next.
    auto with = [&](const char* from, const char* to) { return QString(side).replace(QString::fromUtf8(from), QString::fromUtf8(to)); };
    const struct {
        QByteArray body;
        std::string message;
    } cases[] = {
        {chatReply(with(R"("rightShelves":3)", R"("rightShelves":-1)").replace("\"leftShelves\":0", "\"leftShelves\":3")), invalid},
        {chatReply(with(R"("leftShelves":0,"rightShelves":3)", R"("leftShelves":-1,"rightShelves":-1)")), invalid},
        {chatReply(with(R"("shelves":[],"leftShelves":0,"rightShelves":3)",
                        R"("shelves":[1,1,1,1,1,1,1,1],"leftShelves":-1,"rightShelves":-1)")),
         invalid},
        {chatReply(with(R"("shelves":[],"leftShelves":0,"rightShelves":3)", R"("shelves":[2,13],"leftShelves":-1,"rightShelves":-1)")),
         shelfCount},
        {chatReply(with(R"("shelves":[],"leftShelves":0,"rightShelves":3)", R"("shelves":[2.5],"leftShelves":-1,"rightShelves":-1)")),
         shelfCount},
        {chatReply(with(R"("thickness":18)", R"("thickness":0.5)")), invalid},
        {chatReply(with(R"("thickness":18)", R"("thickness":101)")), invalid},
        {chatReply(with(R"("doors":2)", R"("doors":3)")), invalid},
        {chatReply(with(R"("back":true)", R"("back":"yes")")), invalid},
        {chatReply(with(R"("unsupported":"")", R"("unsupported":"","extra":1)")), invalid},
        {chatReply(with(R"(,"unsupported":"")", "")), invalid},
        {chatReply(with(R"("unsupported":"")", R"("unsupported":0)")), invalid},
        {chatReply(side, false), invalid},
        {chatReply(QStringLiteral("Sure! Here is your cabinet.")), invalid},
        {QByteArray("not json at all"), invalid},
        {chatReply(with(R"("unsupported":"")", R"("unsupported":"目前未支援櫃桶同滑門。")")),
         "本機模型有未能處理的要求 / Unsupported request: 目前未支援櫃桶同滑門。"},
        {chatReply(with(R"("unsupported":"")", ("\"unsupported\":\"" + std::string(400, 'x') + "\"").c_str())),
         "本機模型有未能處理的要求 / Unsupported request: " + std::string(300, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.toStdString().substr(0, 200));
        EXPECT_EQ(errorOf([&] { ruvo::parseModelAnswer(c.body); }), c.message);
    }
}

// The exact sizes pin the prompt's wording, so any edit that changes its length must update the
// numbers here as well.
TEST(ModelAnswer, PromptAndSchemaAreTheOnesTheModelIsTold)
{
    const QString prompt = ruvo::layoutSystemPrompt();
    // QString counts UTF-16 units, while the next check counts UTF-8 bytes. Chinese characters
    // take three bytes each there, hence the larger number.
    EXPECT_EQ(prompt.size(), 1276);
    EXPECT_EQ(prompt.toUtf8().size(), 2388);
    EXPECT_TRUE(prompt.startsWith(QStringLiteral("\n你是 varno 的傢俬排板助手。")));
    EXPECT_EQ(prompt.count(QLatin1Char('\n')), 21);
    const QJsonObject schema = ruvo::layoutAnswerSchema();
    // One entry for each of the seven keys in validSide, so the model may not leave any of them
    // out.
    EXPECT_EQ(schema.value(QStringLiteral("required")).toArray().size(), 7);
    EXPECT_EQ(schema.value(QStringLiteral("additionalProperties")), QJsonValue(false));
    // QJsonObject writes its keys in alphabetical order, which gives the order in the expected
    // text. The limits 12 and 7 agree with the parser refusing 13 shelves in a bay and a list of
    // eight bays.
    EXPECT_EQ(QJsonDocument(schema.value(QStringLiteral("properties")).toObject().value(QStringLiteral("shelves")).toObject())
                  .toJson(QJsonDocument::Compact),
              QByteArray(R"({"items":{"maximum":12,"minimum":0,"type":"integer"},"maxItems":7,"minItems":0,"type":"array"})"));
    // Every example answer of the prompt is itself a valid or an unsupported answer.
    int examples = 0;
    for (const QString& line : prompt.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1Char('{'))) {
            // An example is recognised by a line that begins with a brace, so each one must stay
            // on a single line of the prompt.
            ++examples;
            const std::string error = errorOf([&] { ruvo::parseModelAnswer(chatReply(line)); });
            EXPECT_TRUE(error.empty() || error.find("Unsupported request") != std::string::npos) << error;
        }
    // Guards the loop above, which would pass without checking anything if no line began with a
    // brace.
    EXPECT_EQ(examples, 5);
}

} // namespace
