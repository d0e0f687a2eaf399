/*
 * Supplies the prompt and JSON schema for a local model and turns its chat reply into a cabinet
 * layout. The prompt, the schema and the parser describe the same seven members, so a change to
 * one needs the same change in the others. The reply is JSON within JSON: the chat object carries
 * the answer as a text member, which is parsed a second time. Shelves arrive either as a left and
 * right pair or as a list of bays, and the parser accepts exactly one of these forms.
 */
#include "furniture/generators/model_layout_answer.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <stdexcept>

namespace ruvo {

namespace {

[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

[[noreturn]] void invalidLayout()
{
    fail(QStringLiteral("本機模型未回傳有效排板資料。 / The local model returned an invalid layout."));
}

QJsonObject integerRange(int minimum, int maximum)
{
    return {{QStringLiteral("type"), QStringLiteral("integer")},
            {QStringLiteral("minimum"), minimum},
            {QStringLiteral("maximum"), maximum}};
}

bool inRange(int value, int low, int high)
{
    return value >= low && value <= high;
}

} // namespace

// The examples with an unsupported request still carry a complete one-bay layout, because
// parseModelAnswer checks the whole shape before it reads the reason. An example without one would
// teach answers that fail as invalid and hide the explanation.
QString layoutSystemPrompt()
{
    // One line feed first, one after every line: the model sees the rules,
    // then the examples, each answer on the line below its request.
    static const QString prompt = QString::fromUtf8(
        "\n"
        "你是 varno 的傢俬排板助手。理解香港廣東話、中文同英文日常口語，輸出符合指定 JSON schema 的櫃格方案。\n"
        "用 leftShelves 同 rightShelves 分別填櫃嘅左邊和右邊嘅層板數，shelves 留空陣列。講左或右通常指兩格，如果只講一邊，另一邊預設零塊板。無論用戶先講邊一邊，leftShelves 只可填左側要求，rightShelves 只可填右側要求。\n"
        "如果冇指定左右，用 shelves 表示每一個直櫃格嘅橫層板數，最多七格，由左至右列；leftShelves 同 rightShelves 都填 -1。\n"
        "掛衫、吊衫、掛褸、擺高身物品、留空＝該格沒有層板。\n"
        "「三塊橫板」「三塊層板」是 3 塊板。「分成四層空間」是 3 塊板。區分直向櫃格數和上下空間數。\n"
        "doors：整件櫃的掩門數，0、1 或 2。雙門、兩扇門、兩邊各一扇都係 2。開放式或唔使門係 0。\n"
        "back：有冇背板。thickness：櫃身板厚，單位 mm。\n"
        "未提及的預設係一格、零層板、零門、有背板、18 mm。可合理理解口語同婉轉講法，請勿增加冇要求的部件。\n"
        "外尺寸同位置由已選方盒固定。要求加深、收窄、加高、搬位、加抽屜、吊桿、趟門、非等闊櫃格等目前做不到的功能，或者要求有衝突，將原因簡短寫入 unsupported；否則為空字串。\n"
        "只輸出 JSON。例子：\n"
        "我想一半留返掛長褸，另一半用三塊橫板分開放摺好嘅衫，外面兩扇門遮住。\n"
        "{\"shelves\":[],\"leftShelves\":0,\"rightShelves\":3,\"doors\":2,\"back\":true,\"thickness\":18,\"unsupported\":\"\"}\n"
        "平均分三格，每格兩塊板，成個開放式，靠牆嗰面唔使加板，櫃身用 20 毫米。\n"
        "{\"shelves\":[2,2,2],\"leftShelves\":-1,\"rightShelves\":-1,\"doors\":0,\"back\":false,\"thickness\":20,\"unsupported\":\"\"}\n"
        "右手邊留直身位掛衫，左手邊分成上下四層空間，門做一扇。\n"
        "{\"shelves\":[],\"leftShelves\":3,\"rightShelves\":0,\"doors\":1,\"back\":true,\"thickness\":18,\"unsupported\":\"\"}\n"
        "幫我改到成件櫃七百深同整兩隻抽屜。\n"
        "{\"shelves\":[0],\"leftShelves\":-1,\"rightShelves\":-1,\"doors\":0,\"back\":true,\"thickness\":18,\"unsupported\":\"要求更改方盒外深和增加抽屜。\"}\n"
        "保留外框，我想櫃底有兩個櫃桶，上面用滑門。\n"
        "{\"shelves\":[0],\"leftShelves\":-1,\"rightShelves\":-1,\"doors\":0,\"back\":true,\"thickness\":18,\"unsupported\":\"目前未支援櫃桶同滑門。\"}\n");
    return prompt;
}

// The ranges cover single members. The rule linking them, an empty list with two sides or a filled
// list with both sides at -1, is not expressed here and is enforced in parseModelAnswer. That is
// why the list may have no items and the sides may be -1.
QJsonObject layoutAnswerSchema()
{
    QJsonObject shelves{{QStringLiteral("type"), QStringLiteral("array")},
                        {QStringLiteral("minItems"), 0},
                        {QStringLiteral("maxItems"), 7},
                        {QStringLiteral("items"), integerRange(0, 12)}};
    QJsonObject properties{
        {QStringLiteral("shelves"), shelves},
        {QStringLiteral("leftShelves"), integerRange(-1, 12)},
        {QStringLiteral("rightShelves"), integerRange(-1, 12)},
        {QStringLiteral("doors"), integerRange(0, 2)},
        {QStringLiteral("back"), QJsonObject{{QStringLiteral("type"), QStringLiteral("boolean")}}},
        {QStringLiteral("thickness"),
         QJsonObject{{QStringLiteral("type"), QStringLiteral("number")},
                     {QStringLiteral("minimum"), 1},
                     {QStringLiteral("maximum"), 100}}},
        {QStringLiteral("unsupported"),
         QJsonObject{{QStringLiteral("type"), QStringLiteral("string")}, {QStringLiteral("maxLength"), 300}}},
    };
    return {{QStringLiteral("type"), QStringLiteral("object")},
            {QStringLiteral("properties"), properties},
            {QStringLiteral("additionalProperties"), false},
            {QStringLiteral("required"),
             QJsonArray{QStringLiteral("shelves"), QStringLiteral("leftShelves"), QStringLiteral("rightShelves"),
                        QStringLiteral("doors"), QStringLiteral("back"), QStringLiteral("thickness"),
                        QStringLiteral("unsupported")}}};
}

// Broken JSON or a missing member at either level does not throw by itself; Qt hands back empty
// objects and defaults, which then fail the combined check below.
BoxCabinetLayout parseModelAnswer(const QByteArray& body)
{
    // The model's text is outside input: every member is checked against the
    // layout record before anything is built from it.
    const QJsonObject chat = QJsonDocument::fromJson(body).object();
    const QString content = chat.value(QStringLiteral("message")).toObject().value(QStringLiteral("content")).toString();
    const QJsonObject answer = QJsonDocument::fromJson(content.toUtf8()).object();

    const QJsonValue shelvesValue = answer.value(QStringLiteral("shelves"));
    const QJsonArray shelves = shelvesValue.toArray();
    // The defaults lie outside the accepted values, so a missing, non-numeric or fractional member
    // is caught. The sides use -2 because -1 is a real answer meaning that the side is not used.
    const int left = answer.value(QStringLiteral("leftShelves")).toInt(-2);
    const int right = answer.value(QStringLiteral("rightShelves")).toInt(-2);
    const int doors = answer.value(QStringLiteral("doors")).toInt(-1);
    const double thickness = answer.value(QStringLiteral("thickness")).toDouble(-1);
    const QJsonValue back = answer.value(QStringLiteral("back"));
    const QJsonValue unsupported = answer.value(QStringLiteral("unsupported"));

    // The two forms cannot both hold. Left 0 and right 3 with an empty list is the side form, and
    // -1, -1 with [2,2,2] is the bay form; left 3 with right -1 is neither and is rejected.
    const bool sideForm = inRange(left, 0, 12) && inRange(right, 0, 12) && shelves.isEmpty();
    const bool bayForm = left == -1 && right == -1 && inRange(int(shelves.size()), 1, 7);
    // The seven expected members are each tested for presence through their type or default, so a
    // size of 7 also proves there are no extra ones. A reply whose done member is not the boolean
    // true is refused even if its content parses.
    if (chat.value(QStringLiteral("done")) != QJsonValue(true) || answer.size() != 7 || !shelvesValue.isArray()
        || thickness > 100 || thickness < 1 || !inRange(doors, 0, 2) || !(sideForm || bayForm) || !back.isBool()
        || !unsupported.isString())
        invalidLayout();
    const QString reason = unsupported.toString();
    // Blank text counts as no objection. Otherwise the layout is dropped in favour of the reason,
    // cut to the schema's 300 characters because the model may ignore that limit.
    if (!reason.trimmed().isEmpty())
        fail(QStringLiteral("本機模型有未能處理的要求 / Unsupported request: %1").arg(reason.left(300)));

    BoxCabinetLayout layout;
    if (sideForm) {
        layout.shelves = {left, right};
    } else {
        layout.shelves.clear();
        for (const QJsonValue& entry : shelves) {
            // The check above covers just the list's length, so entries are tested here; a
            // non-integer becomes -1 and fails.
            const int count = entry.toInt(-1);
            if (!inRange(count, 0, 12))
                fail(QStringLiteral("本機模型回傳的層板數量無效。 / Invalid shelf count from the local model."));
            layout.shelves.push_back(count);
        }
    }
    layout.doors = doors;
    layout.thickness = thickness;
    layout.back = back.toBool();
    return layout;
}

} // namespace ruvo
