#pragma once

#include <QByteArray>
#include <QJsonValue>

namespace ruvo {

// Follows one JSON-RPC line byte by byte, in constant memory, for the value of
// its top-level "id". A line too long to keep can then still be answered to
// the request that sent it, so the client is not left waiting for a reply.
class RequestIdScan {
public:
    void feed(char byte);
    void feed(const QByteArray& bytes);
    // The "id" of a line that opens as an object, when it is a string, a
    // number or null read whole; otherwise undefined.
    QJsonValue id() const;

private:
    enum class Expect { Object, Key, Colon, Value, Next };
    void endKey();
    void endValue();

    Expect expect = Expect::Object;
    bool failed = false;
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    // Where a top-level member is being read.
    bool readingKey = false;
    bool readingValue = false;
    bool keyIsId = false;
    bool keyTooLong = false;
    QByteArray key;
    bool capturing = false;
    bool captured = false;
    QByteArray value;
};

} // namespace ruvo
