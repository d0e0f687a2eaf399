/*
 * Turns a short typed request into a cabinet layout by matching fixed phrases, with no guessing.
 * The text is normalised, joining words become commas, and the pieces between separators lose
 * their polite openings. What is left of a piece must match one phrase pattern from end to end,
 * and its value goes into an optional setting that accepts one value. Once the pieces are read,
 * the bay count is settled and defaults fill whatever was not mentioned. Unknown, conflicting or
 * badly sized requests throw, so no half-read layout gets out.
 */
#include "furniture/generators/layout_request.h"

#include <QRegularExpression>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace ruvo {

namespace {

const char* const lengthMessage =
    "請輸入最多 1000 字的櫃格、層板及門板要求。 / Describe the bays, shelves and doors in up to 1000 characters.";
const char* const conflictMessage =
    "同一項有兩個不同要求，請保留一個。 / Conflicting instructions. Keep one value per setting.";
const char* const bayMessage =
    "可設 1 至 7 格；指定左右層板時請用 2 格。 / Use 1–7 bays, or 2 when specifying left/right shelves.";

[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

// The single arg call fills both %1 marks, so the Chinese and English halves quote the same piece.
[[noreturn]] void unsupported(const QString& instruction)
{
    fail(QStringLiteral("未能處理「%1」。請將每項要求用逗號分開。 / Unsupported instruction: %1. Separate instructions with commas.")
             .arg(instruction));
}

enum class Phrase { Bays, SideShelves, OpenSide, ShelvesPerBay, DoubleDoors, SingleDoor, NoDoors, DoorCount,
                    Back, NoBack, Thickness };

struct PhrasePattern {
    Phrase phrase;
    QRegularExpression pattern;
};

// Replaces each %1 with a capturing count group, so a pattern holding it in two alternatives has
// two group numbers. The outer group is non-capturing to leave that numbering alone, and the
// anchors reject a piece with words left over.
QRegularExpression wholeInstruction(QString pattern)
{
    pattern.replace(QStringLiteral("%1"), QStringLiteral("([0-9]{1,2}|十[一二]?|[零一二兩两三四五六七八九])"));
    return QRegularExpression(QStringLiteral("^(?:") + pattern + QStringLiteral(")$"));
}

// Tried in this order; the first whole match wins.
const std::vector<PhrasePattern>& phrasePatterns()
{
    // Compiled on the first call and reused afterwards.
    static const std::vector<PhrasePattern> patterns = [] {
        const std::pair<Phrase, const char*> table[] = {
            {Phrase::Bays, "(?:內部\\s*)?(?:平均\\s*)?(?:分\\s*成?\\s*)?%1\\s*(?:個\\s*)?格|%1\\s*bays?"},
            {Phrase::SideShelves,
             "(左|右)(?:邊|面|格)?\\s*(?:有|要|放|加)?\\s*%1\\s*(?:塊|件|層|块)?\\s*(?:層板|层板)"
             "|(left|right)\\s*:?\\s*%1\\s*shel(?:f|ves)"},
            {Phrase::OpenSide,
             "(左|右)(?:邊|面|格)?\\s*(?:(?:預留|用嚟)?掛衫|留空|冇層板|無層板)|(left|right)\\s+(?:bay\\s+)?(?:open|for hanging)"},
            {Phrase::ShelvesPerBay,
             "(?:每格\\s*)?%1\\s*(?:塊|件|層|块)?\\s*(?:層板|层板)|%1\\s*shel(?:f|ves)(?:\\s+per bay)?"},
            {Phrase::DoubleDoors, "雙門|双门|兩扇門|double doors?"},
            {Phrase::SingleDoor, "單門|单门|single door"},
            {Phrase::NoDoors, "(?:唔要|無|冇|不要|不加)門(?:板)?|開放式|no doors?"},
            {Phrase::DoorCount, "%1\\s*(?:扇|塊|块)?\\s*門(?:板)?|%1\\s*doors?"},
            {Phrase::Back, "背板|有背板|(?:a )?back(?: panel)?"},
            {Phrase::NoBack, "(?:唔要|無|冇|不要|不加)背板|no back(?: panel)?"},
            {Phrase::Thickness,
             "(?:板厚\\s*|用\\s*)?([0-9]+(?:\\.[0-9]{1,3})?)\\s*(?:mm|毫米)?\\s*(?:厚)?\\s*(?:板|厚度)"
             "|(?:板厚|board thickness)\\s*([0-9]+(?:\\.[0-9]{1,3})?)\\s*(?:mm|毫米)?"},
        };
        std::vector<PhrasePattern> compiled;
        for (const auto& [phrase, pattern] : table)
            compiled.push_back({phrase, wholeInstruction(QString::fromUtf8(pattern))});
        return compiled;
    }();
    return patterns;
}

// The first of the groups that captured text.
QString firstCaptured(const QRegularExpressionMatch& match, int a, int b)
{
    // A group in the alternative that was not taken has a start of -1, which tells it apart from a
    // captured one.
    return match.capturedStart(a) >= 0 ? match.captured(a) : match.captured(b);
}

// Repeating a value is accepted and changing it is not: "雙門" and "2 doors" agree on 2, while "雙門"
// and "no doors" throw. Phrases that write to the same optional are checked against one another
// this way.
template <typename T>
void setOnce(std::optional<T>& setting, T value)
{
    if (setting && *setting != value)
        fail(QString::fromUtf8(conflictMessage));
    setting = value;
}

} // namespace

// 十 alone is 10 and 十二 is 10 + 2. 兩 and 两 are handled first because the digit string, whose
// positions are the values, holds just 二 for 2. Text that is no number ends up as 0 through toInt.
int parseCountWord(const QString& word)
{
    static const QString digits = QStringLiteral("零一二三四五六七八九");
    if (word == QStringLiteral("兩") || word == QStringLiteral("两"))
        return 2;
    if (word.startsWith(QStringLiteral("十")))
        return word.size() == 1 ? 10 : 10 + int(digits.indexOf(word.back()));
    if (word.size() == 1 && digits.contains(word))
        return int(digits.indexOf(word));
    return word.toInt();
}

BoxCabinetLayout parseLayoutRequest(const QString& text)
{
    // NFKC first, so full-width digits, commas and spaces read as ASCII.
    QString normal = text.normalized(QString::NormalizationForm_KC).toLower().trimmed();
    // The limit applies to the normalised, trimmed text, counted in UTF-16 units.
    if (normal.isEmpty() || normal.size() > 1000)
        fail(QString::fromUtf8(lengthMessage));

    // The lookbehind needs a word before the joiner, so "3 bays and 2 shelves" becomes "3 bays,2
    // shelves" while a leading "and" is left alone.
    static const QRegularExpression englishJoin(QStringLiteral("(?<=\\S)\\s+(?:and|with)\\s+"));
    static const QRegularExpression chineseJoin(QStringLiteral("(?:同埋|以及|再加)(?=\\S)"));
    static const QRegularExpression separators(QStringLiteral("[,;。\\n]+"));
    // Strips a run of openings at the start of a piece, so "我想要做三格" leaves "三格". The anchor keeps
    // the same characters later in the piece, as in "唔要門", where removing 要 would break the match.
    static const QRegularExpression filler(
        QStringLiteral("^(?:(?:我想要?|我想|我需要|請|要|做|整|加|外面|櫃身)\\s*|(?:please|make|add)\\s+)+"));
    normal.replace(englishJoin, QStringLiteral(","));
    normal.replace(chineseJoin, QStringLiteral(","));

    std::optional<int> bays, left, right, perBay, doors;
    std::optional<bool> back;
    std::optional<double> thickness;
    for (QString piece : normal.split(separators, Qt::SkipEmptyParts)) {
        piece = piece.trimmed();
        if (piece.isEmpty())
            continue;
        const QString instruction = piece.remove(filler).trimmed();
        std::optional<Phrase> found;
        QRegularExpressionMatch match;
        for (const PhrasePattern& p : phrasePatterns()) {
            match = p.pattern.match(instruction);
            if (match.hasMatch()) {
                found = p.phrase;
                break;
            }
        }
        if (!found)
            unsupported(instruction);
        switch (*found) {
        case Phrase::Bays:
            setOnce(bays, parseCountWord(firstCaptured(match, 1, 2)));
            break;
        case Phrase::SideShelves: {
            // Groups 1 and 2 hold the Chinese side and count, groups 3 and 4 the English ones.
            const bool chinese = match.capturedStart(1) >= 0;
            const bool isLeft = chinese ? match.captured(1) == QStringLiteral("左") : match.captured(3) == QStringLiteral("left");
            setOnce(isLeft ? left : right, parseCountWord(match.captured(chinese ? 2 : 4)));
            break;
        }
        case Phrase::OpenSide: {
            const bool isLeft = match.captured(1) == QStringLiteral("左") || match.captured(2) == QStringLiteral("left");
            // An open side is stored as zero shelves, so it conflicts with a shelf count given for
            // that side.
            setOnce(isLeft ? left : right, 0);
            break;
        }
        case Phrase::ShelvesPerBay:
            setOnce(perBay, parseCountWord(firstCaptured(match, 1, 2)));
            break;
        case Phrase::DoubleDoors:
            setOnce(doors, 2);
            break;
        case Phrase::SingleDoor:
            setOnce(doors, 1);
            break;
        case Phrase::NoDoors:
            setOnce(doors, 0);
            break;
        case Phrase::DoorCount:
            setOnce(doors, parseCountWord(firstCaptured(match, 1, 2)));
            break;
        case Phrase::Back:
            setOnce(back, true);
            break;
        case Phrase::NoBack:
            setOnce(back, false);
            break;
        case Phrase::Thickness:
            setOnce(thickness, firstCaptured(match, 1, 2).toDouble());
            break;
        }
    }

    int bayCount = 0;
    // Naming a side implies two bays. A stated bay count must then be 2, otherwise left and right
    // would not name the first and last of two bays.
    if (left) {
        if (bays && *bays != 2)
            fail(QString::fromUtf8(bayMessage));
        bayCount = 2;
    } else {
        bayCount = bays ? *bays : right ? 2 : 1;
        if (bayCount < 1 || bayCount > 7 || (right && bayCount != 2))
            fail(QString::fromUtf8(bayMessage));
    }

    BoxCabinetLayout layout;
    // The per-bay count fills the bays first and a named side then replaces its own. "每格兩塊層板,左邊掛衫"
    // gives 0 and 2; "右邊三塊層板" alone gives 0 and 3.
    layout.shelves.assign(std::size_t(bayCount), perBay.value_or(0));
    if (left)
        layout.shelves.front() = *left;
    if (right)
        layout.shelves.back() = *right;
    layout.doors = doors.value_or(0);
    layout.back = back.value_or(true);
    layout.thickness = thickness.value_or(18.0);
    return layout;
}

} // namespace ruvo
