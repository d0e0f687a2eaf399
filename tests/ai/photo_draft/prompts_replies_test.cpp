/*
 * Checks the text side of photo modelling without a dialog or a network. Prompts are built from
 * plain values and compared by their joints and exact lengths, and literal JSON goes through the
 * brief reader and the reply readers of three services. A reply reader gives the answer text when
 * the service reports a normal end, and an empty string for a reply that was cut short. The last
 * test changes a process-wide environment variable and removes it again.
 */
#include "ai/photo_draft/codex_setup.h"
#include "ai/photo_draft/photo_prompts.h"
#include "ai/photo_draft/provider_replies.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace ruvo;

TEST(PhotoPrompts, DimensionSentenceAndPieces)
{
    EXPECT_EQ(measuredDimensionsText({}), "");
    EXPECT_EQ(dimensionsText(1200, 0, 0), QStringLiteral("X 1200.00 · Y 0.00 · Z 0.00 mm"));
    const QString height = measuredDimensionsText({0, 0, 750});
    EXPECT_TRUE(height.endsWith(QStringLiteral("X 0.00 · Y 0.00 · Z 750.00 mm\n")));
    EXPECT_TRUE(height.startsWith("Use these measured overall dimensions, ahead of photo inference."));

    // The %1 in the user's text must come out unchanged. In a prompt put together by chained arg()
    // calls, a later call would replace a %1 that an earlier one had brought in.
    const QString brief = photoBriefPrompt("Model the %1 chair", {});
    EXPECT_TRUE(brief.endsWith("wrong reconstruction.\nUser's modelling prompt:\nModel the %1 chair"));
    EXPECT_FALSE(brief.contains("measured overall"));

    const PhotoDraftBrief b{"object", "Build it", {"four legs"}};
    const QString plan = photoPlanPrompt("Keep %1", {600, 0, 0}, "Too wide.", b);
    // QJsonObject keeps its keys sorted, so the quoted brief starts with checkpoints although the
    // struct starts with the scope. The brief stands after the instructions and before the
    // dimensions.
    EXPECT_TRUE(plan.contains("disclose omitted features in assumptions.\n"
                              "{\"checkpoints\":[\"four legs\"],\"modellingPrompt\":\"Build it\",\"scope\":\"object\"}\n"
                              "Use these measured"));
    EXPECT_TRUE(plan.endsWith("Correction to the previous attempt. Too wide.\nReturn a complete corrected plan.\n"
                              "User's modelling prompt:\nKeep %1"));
    EXPECT_TRUE(modellingBriefText(b) == QStringLiteral("Build it\n\n• four legs"));
}

TEST(PhotoPrompts, FixedTextsHaveTheirLengths)
{
    // The instructions, then the prompt label of 25 characters.
    EXPECT_EQ(photoBriefPrompt({}, {}).size(), 1318 + 25);
    EXPECT_EQ(photoPlanPrompt({}, {}, {}, std::nullopt).size(), 3389 + 25);
    const PhotoDraftBrief b{"object", "x", {"y"}};
    const qsizetype briefJson = QByteArray(R"({"checkpoints":["y"],"modellingPrompt":"x","scope":"object"})").size();
    // The brief adds 511 characters of wording, its 60 characters of JSON and one line break: 3389
    // + 511 + 60 + 1 + 25 = 3986.
    EXPECT_EQ(photoPlanPrompt({}, {}, {}, b).size(), 3389 + 511 + briefJson + 1 + 25);
    // QString sizes count UTF-16 units, so a middle dot is one. The text for 1, 0, 0 has 27 of
    // them, which makes 140 + 27 = 167.
    EXPECT_EQ(measuredDimensionsText({1, 0, 0}).size(), 142 - 2 + dimensionsText(1, 0, 0).size());
    EXPECT_EQ(previousPlanNote().size(), 112);
}

TEST(PhotoPrompts, BriefReader)
{
    // One bad checkpoint refuses the whole brief, and a text of blanks counts as empty, in the
    // prompt as well as in the list.
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {R"({"scope":"object","modellingPrompt":" Build ","checkpoints":[" a "]})", true},
        {R"({"scope":"object","modellingPrompt":"Build","checkpoints":["a"],"extra":1})", false},
        {R"({"scope":"object","modellingPrompt":"Build","checkpoints":[]})", false},
        {R"({"scope":"object","modellingPrompt":"Build","checkpoints":["1","2","3","4","5","6","7","8","9"]})", false},
        {R"({"scope":"object","modellingPrompt":"Build","checkpoints":["a"," "]})", false},
        {R"({"scope":"object","modellingPrompt":"Build","checkpoints":["a",3]})", false},
        {R"({"scope":"Interior","modellingPrompt":"Build","checkpoints":["a"]})", false},
        {R"({"scope":"object","modellingPrompt":"  ","checkpoints":["a"]})", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseModellingBrief(c.text).has_value(), c.valid) << c.text;
    const auto brief = parseModellingBrief(R"({"scope":"object","modellingPrompt":" Build ","checkpoints":[" a "]})");
    EXPECT_EQ(brief->modellingPrompt, "Build");
    EXPECT_EQ(brief->checkpoints, QStringList{"a"});
    QByteArray big = R"({"scope":"object","modellingPrompt":"Build","checkpoints":["a"]})";
    // JSON allows blanks after the object, so the padding keeps the document valid and only its
    // size, one byte over the limit, can be the reason for the refusal.
    big.append(QByteArray(modellingBriefLimit + 1 - big.size(), ' '));
    EXPECT_FALSE(parseModellingBrief(big));
}

TEST(ProviderReplies, TextOfEachRoute)
{
    auto object = [](const char* json) { return QJsonDocument::fromJson(json).object(); };
    EXPECT_EQ(openAiOutputText(object(R"({"status":"completed","output":[{"type":"reasoning"},
        {"type":"message","role":"assistant","content":[{"type":"output_text","text":"{\"a\""},{"type":"output_text","text":":1}"}]}]})")),
              "{\"a\":1}");
    EXPECT_EQ(openAiOutputText(object(R"({"status":"incomplete","output":[{"type":"message","role":"assistant","content":[{"type":"output_text","text":"x"}]}]})")),
              "");
    // A refusal next to the text voids the text too, even though the reply is marked as completed.
    EXPECT_EQ(openAiOutputText(object(R"({"status":"completed","output":[{"type":"message","role":"assistant","content":[{"type":"output_text","text":"x"},{"type":"refusal","refusal":"no"}]}]})")),
              "");
    EXPECT_EQ(anthropicOutputText(object(R"({"stop_reason":"end_turn","content":[{"type":"text","text":"a"},{"type":"tool_use"},{"type":"text","text":"b"}]})")),
              "ab");
    EXPECT_EQ(anthropicOutputText(object(R"({"stop_reason":"max_tokens","content":[{"type":"text","text":"a"}]})")), "");
    // The part marked as thought is left out and the part without text is skipped, which leaves a
    // and b to be joined.
    EXPECT_EQ(geminiOutputText(object(R"({"candidates":[{"finishReason":"STOP","content":{"parts":[{"text":"hidden","thought":true},{"text":"a"},{"x":1},{"text":"b"}]}}]})")),
              "ab");
    EXPECT_EQ(geminiOutputText(object(R"({"candidates":[{"finishReason":"MAX_TOKENS","content":{"parts":[{"text":"a"}]}}]})")), "");
    EXPECT_EQ(geminiOutputText(object("{}")), "");
}

TEST(ProviderReplies, FencesModelIdsAndKeys)
{
    EXPECT_EQ(withoutCodeFence("  ```json\n{\"a\":1}\n```  "), "{\"a\":1}");
    EXPECT_EQ(withoutCodeFence("```\n{}\n```"), "{}");
    EXPECT_EQ(withoutCodeFence("```{}```"), "```{}```");
    EXPECT_TRUE(isModellingModelId("gpt-5.1_mini"));
    EXPECT_FALSE(isModellingModelId("gpt 5"));
    EXPECT_FALSE(isModellingModelId(QString(151, 'a')));
    EXPECT_TRUE(isModellingModelId(QString(150, 'a')));
    // In many regular expressions $ also matches before a final line break, so this name needs a
    // case of its own.
    EXPECT_FALSE(isModellingModelId("model\n"));
    EXPECT_FALSE(isModellingModelId("-model"));
    EXPECT_TRUE(keyBreaksHeader("sk\r\nX-Injected: 1"));
    EXPECT_FALSE(keyBreaksHeader("sk-plain"));
    const QJsonObject body = openAiResponsesBody("m", "p", "QUJD");
    EXPECT_EQ(body["input"][0]["content"][1]["image_url"].toString(), "data:image/jpeg;base64,QUJD");
    EXPECT_EQ(body["max_output_tokens"].toInt(), 16384);
    // The default of true makes a missing store field fail the test as well; only an explicit
    // false passes.
    EXPECT_EQ(body["store"].toBool(true), false);
}

TEST(CodexSetup, WingetNeedsAnAbsoluteLocalAppData)
{
    unsetenv("LOCALAPPDATA");
    EXPECT_EQ(wingetPath(), "");
    // A relative folder would resolve against the current directory, so it gives no path, just as
    // an unset variable does.
    setenv("LOCALAPPDATA", "relative/dir", 1);
    EXPECT_EQ(wingetPath(), "");
    setenv("LOCALAPPDATA", "/users/me/AppData/Local", 1);
    EXPECT_EQ(wingetPath(), "/users/me/AppData/Local/Microsoft/WindowsApps/winget.exe");
    unsetenv("LOCALAPPDATA");
    EXPECT_EQ(wingetInstallCodexArguments().size(), 9);
}
