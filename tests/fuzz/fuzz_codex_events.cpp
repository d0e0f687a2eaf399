// The Codex agent's output, which the program never trusts: any bytes, cut
// into reads at any places, keep every held text within its bound and give a
// thread id only in its one shape; the sign-in verdict is one of four.
#include "tests/fuzz/fuzz_support.h"

#include "ai/services/codex_runs.h"

#include <QRegularExpression>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = varno_fuzz::bytesOf(data, size);
    varno_fuzz::readOrRefuse([&] {
        ruvo::CodexExecReader reader;
        // The first byte picks the read size, so lines split across reads.
        const qsizetype step = bytes.isEmpty() ? 1 : 1 + static_cast<unsigned char>(bytes[0]) * 64;
        for (qsizetype at = 0; at < bytes.size(); at += step) {
            reader.readOutput(bytes.mid(at, step));
            reader.readError(bytes.mid(at, step / 2));
        }
        reader.finishOutput();
        static const QRegularExpression uuid(QRegularExpression::anchoredPattern(
            QStringLiteral("[0-9a-fA-F]{8}(?:-[0-9a-fA-F]{4}){3}-[0-9a-fA-F]{12}")));
        if (!reader.threadId.isEmpty() && !uuid.match(reader.threadId).hasMatch())
            std::abort();
        if (reader.diagnostics.size() > ruvo::codexDiagnosticsLimit
            || reader.lastAgentMessage.size() > ruvo::codexAgentMessageLimit
            || reader.outputBuffer.size() > ruvo::codexEventLineLimit)
            std::abort();
        ruvo::CodexExecReader status;
        status.readStatusOutput(bytes);
        if (status.outputBuffer.size() > ruvo::codexStatusOutputLimit)
            std::abort();
        const int verdict = ruvo::parseCodexLoginStatus(size % 2 == 0, bytes);
        if (verdict < ruvo::SignedInWithChatGpt || verdict > ruvo::Inconclusive)
            std::abort();
    });
    return 0;
}
