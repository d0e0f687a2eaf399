// Construction plans and modelling briefs as an AI service returns them:
// never trusted. A plan either builds a draft within its limits or is
// refused with a message; nothing else escapes.
#include "tests/fuzz/fuzz_support.h"

#include "ai/photo_draft/plan_build.h"
#include "ai/photo_draft/photo_prompts.h"
#include "ai/photo_draft/provider_replies.h"

#include <QJsonDocument>

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = varno_fuzz::bytesOf(data, size);
    // The length picks the entered dimensions and scope, so calibration and
    // the scope checks are reached too; every input is also built without.
    const int pick = static_cast<int>(size % 4);
    const double width = pick == 1 ? 1200.0 : 0.0;
    const double height = pick == 2 ? 750.0 : 0.0;
    const QString scope = pick == 3 ? QStringLiteral("interior") : QString();
    varno_fuzz::readOrRefuse([&] { ruvo::buildPhotoDraft(bytes, 0.0, 0.0, 0.0, nullptr, {}); });
    varno_fuzz::readOrRefuse([&] {
        const ruvo::PhotoDraftResult draft = ruvo::buildPhotoDraft(bytes, width, 0.0, height, nullptr, scope);
        if (draft.entities.size() > ruvo::photoDraftEntityLimit)
            std::abort();
        if (draft.groupId.isEmpty() != draft.entities.empty())
            std::abort();
        int parts = 0;
        for (const ruvo::Entity& entity : draft.entities) {
            parts += entity.kind != ruvo::EntityKind::Group;
            for (double v : {entity.position.x, entity.position.y, entity.position.z, entity.width, entity.depth,
                             entity.height})
                if (!std::isfinite(v))
                    std::abort();
        }
        if (parts != draft.partCount || draft.assumptions.size() > 700)
            std::abort();
    });
    ruvo::parseModellingBrief(bytes);
    ruvo::withoutCodeFence(bytes);
    const QJsonObject reply = QJsonDocument::fromJson(bytes).object();
    ruvo::openAiOutputText(reply);
    ruvo::anthropicOutputText(reply);
    ruvo::geminiOutputText(reply);
    return 0;
}
