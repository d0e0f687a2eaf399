#include "payload_verifier/payload_check.h"

#include <QByteArray>

int main(int argc, char** argv)
{
    // Set at build time through the PAYLOAD_VERIFIER_DIGEST cache variable.
    static const QByteArray builtInDigest(PAYLOAD_VERIFIER_DIGEST);
    return ruvo::runPayloadVerifier(argc, argv, builtInDigest);
}
