#include "payload_verifier/payload_check.h"
#include "platform/file_size_signal.h"

#include <QByteArray>

int main(int argc, char** argv)
{
    ruvo::ignoreFileSizeSignal();
    // Set at build time through the PAYLOAD_VERIFIER_DIGEST cache variable.
    static const QByteArray builtInDigest(PAYLOAD_VERIFIER_DIGEST);
    return ruvo::runPayloadVerifier(argc, argv, builtInDigest);
}
