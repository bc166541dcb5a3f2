// The web service's request reader (what it accepts, what it refuses and with which status,
// requests split anywhere or sent back to back) and the back-off of callers that keep failing.
#include "jobmanager/ucLoginBackoff.h"
#include "jobmanager/ucWsHttp.h"

#include <gtest/gtest.h>

using namespace vx::jobmanager;

namespace {

using State = THttpRequestReader::State;

// The body is exactly the five bytes Content-Length announces, so a cut can fall in the request
// line, a header, the blank line or the body. The query is there to show that path() drops it
// along with the leading slash.
const QByteArray kPost = "POST /soap/IQVInterface?x=1 HTTP/1.1\r\nHost: h\r\nContent-Length: 5\r\n\r\nhello";

} // namespace

TEST(HttpRequestReader, ReadsWholeRequestsHoweverTheBytesArrive)
{
    // Every split point of one request, then two requests back to back in one read.
    for (qsizetype cut = 0; cut <= kPost.size(); ++cut) {
        // A new reader for each cut, so nothing left from one split can help the next.
        THttpRequestReader r(1024, 1024);
        r.feed(kPost.left(cut));
        // The last cut already hands over the whole request, so only shorter ones must report
        // NeedMore first. Cut 0 also covers next() on a reader that has been fed nothing.
        if (cut < kPost.size()) {
            EXPECT_EQ(r.next(), State::NeedMore) << cut;
            r.feed(kPost.mid(cut));
        }
        ASSERT_EQ(r.next(), State::Request) << cut;
        const THttpRequest req = r.takeRequest();
        EXPECT_EQ(req.method, "POST");
        EXPECT_EQ(req.path(), "soap/IQVInterface");
        EXPECT_EQ(req.header("host"), "h");
        EXPECT_EQ(req.body, "hello");
        EXPECT_TRUE(req.keepAlive);
        // Nothing may stay behind once the request is taken, or its remains would be read as the
        // start of the next one.
        EXPECT_FALSE(r.partial());
    }
    THttpRequestReader r(1024, 1024);
    // Content-Length alone separates the two: the first body must stop after "hello" and leave the
    // GET in the buffer. The GET has no Host header, which is accepted for HTTP/1.0 but refused
    // with 400 for HTTP/1.1 in the test below.
    r.feed(kPost + "GET http://h:8080/wsdl/IQVInterface?x HTTP/1.0\r\n\r\n");
    ASSERT_EQ(r.next(), State::Request);
    EXPECT_EQ(r.takeRequest().body, "hello");
    ASSERT_EQ(r.next(), State::Request);
    const THttpRequest get = r.takeRequest();
    EXPECT_EQ(get.path(), "wsdl/IQVInterface");  // the absolute form names the same path
    EXPECT_FALSE(get.keepAlive);  // HTTP/1.0 without keep-alive
    EXPECT_EQ(r.next(), State::NeedMore);
}

TEST(HttpRequestReader, RefusesWhatItWillNotRead)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        int status;
    };
    // The limits are 1024 bytes, so a length of 1025 is one too many and is refused although no
    // body byte was fed. Chunked alone gives 501, but together with a length, or after an empty
    // transfer coding, it gives 400. Two lengths are refused even when they agree.
    const Case cases[] = {
        {"body over the limit, refused on its header", "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 1025\r\n\r\n", 413},
        {"head over the limit without an end", "GET /" + QByteArray(2000, 'a'), 431},
        {"head over the limit", "GET / HTTP/1.1\r\nX: " + QByteArray(2000, 'a') + "\r\n\r\n", 431},
        {"chunked body", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 501},
        {"length no number", "POST / HTTP/1.1\r\nContent-Length: 1x\r\n\r\n", 400},
        {"negative length", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400},
        {"request line of two words", "GET /\r\n\r\n", 400},
        {"folded header line", "GET / HTTP/1.1\r\nA: b\r\n c\r\n\r\n", 400},
        {"other protocol version", "GET / HTTP/2.0\r\n\r\n", 505},
        {"two lengths", "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 0\r\nContent-Length: 0\r\n\r\n", 400},
        {"length with a sign", "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: +1\r\n\r\nx", 400},
        {"empty transfer coding, then chunked",
         "POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding:\r\nTransfer-Encoding: chunked\r\n\r\n", 400},
        {"length and transfer coding",
         "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 1\r\nTransfer-Encoding: chunked\r\n\r\nx", 400},
        {"HTTP/1.1 without Host", "GET / HTTP/1.1\r\n\r\n", 400},
        {"no protocol", "GET / FTP/1.0\r\n\r\n", 400},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        THttpRequestReader r(1024, 1024);
        r.feed(c.bytes);
        // The status is compared only after next() has reported Error. A failure here ends the
        // whole test, and the trace names the case.
        ASSERT_EQ(r.next(), State::Error);
        EXPECT_EQ(r.errorStatus(), c.status);
    }
}

TEST(HttpRequestReader, ConnectionHeaderAndContinueRequest)
{
    THttpRequestReader r(1024, 1024);
    // The Connection header is a list, and close must win over the keep-alive before it.
    r.feed("POST / HTTP/1.1\r\nHost: h\r\nConnection: keep-alive, close\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n");
    ASSERT_EQ(r.next(), State::NeedMore);
    EXPECT_TRUE(r.partial());  // the head is read, the body still to come
    EXPECT_TRUE(r.takeExpectContinue());
    EXPECT_FALSE(r.takeExpectContinue());  // asked once
    r.feed("ok");
    ASSERT_EQ(r.next(), State::Request);
    EXPECT_FALSE(r.takeRequest().keepAlive);

    // Content-Length is counted from the body passed in, here 3 for "abc", and the last argument
    // adds the Connection: close line.
    EXPECT_EQ(HttpResponse(200, "text/xml", "abc", true),
              "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 3\r\nConnection: close\r\n\r\nabc");
}

// The caller passes the time in, so the waits are checked to the millisecond without sleeping.
TEST(LoginBackoff, SlowsThePairOfUserAndAddressAndNothingElse)
{
    TLoginBackoff b;
    qint64 now = 1000000;
    for (int i = 0; i < TLoginBackoff::kFreeFailures; ++i) {
        EXPECT_TRUE(b.mayTry("Alice", "10.0.0.1", now));
        b.failed("Alice", "10.0.0.1", now);
    }
    EXPECT_TRUE(b.mayTry("ALICE", "10.0.0.1", now));  // the free failures cost nothing
    // This is failure kFreeFailures + 1, the first one that closes the pair.
    b.failed("alice", "10.0.0.1", now);              // names are compared without case
    EXPECT_FALSE(b.mayTry("Alice", "10.0.0.1", now));
    EXPECT_FALSE(b.mayTry("Alice", "10.0.0.1", now + 999));
    EXPECT_TRUE(b.mayTry("Alice", "10.0.0.1", now + 1000));  // 1 s for the first closing
    EXPECT_TRUE(b.mayTry("Alice", "10.0.0.2", now));         // another address
    EXPECT_TRUE(b.mayTry("Bob", "10.0.0.1", now));           // another user

    // Failing at now + 1000 closes the pair for 2 s, so it opens at now + 3000 and is still shut
    // one millisecond earlier.
    b.failed("Alice", "10.0.0.1", now + 1000);  // the time doubles
    EXPECT_FALSE(b.mayTry("Alice", "10.0.0.1", now + 2999));
    EXPECT_TRUE(b.mayTry("Alice", "10.0.0.1", now + 3000));
    // Without the cap, forty more doublings from 2 s would reach 2^41 seconds. These failures are
    // dated now again, so the capped wait is counted from now.
    for (int i = 0; i < 40; ++i)
        b.failed("Alice", "10.0.0.1", now);
    EXPECT_FALSE(b.mayTry("Alice", "10.0.0.1", now + TLoginBackoff::kMaxBackoffSeconds * 1000 - 1));
    EXPECT_TRUE(b.mayTry("Alice", "10.0.0.1", now + TLoginBackoff::kMaxBackoffSeconds * 1000));  // capped

    b.succeeded("Alice", "10.0.0.1");
    EXPECT_TRUE(b.mayTry("Alice", "10.0.0.1", now));
    // Success removes the entry instead of resetting it. The questions about Bob and the second
    // address left no entries either, as mayTry records nothing.
    EXPECT_EQ(b.size(), 0);
}

TEST(LoginBackoff, ForgetsOldPairsBeforeItGrowsPastItsLimit)
{
    TLoginBackoff b;
    for (int i = 0; i < TLoginBackoff::kMaxEntries; ++i)
        b.failed(QString("user%1").arg(i), "10.0.0.1", i);
    EXPECT_EQ(b.size(), TLoginBackoff::kMaxEntries);
    // The table is full, so this new pair forces older ones out.
    b.failed("newcomer", "10.0.0.1", TLoginBackoff::kMaxEntries);
    EXPECT_LE(b.size(), TLoginBackoff::kMaxEntries);
    // Making room must not empty the table: more than a third of the entries have to survive.
    EXPECT_GT(b.size(), TLoginBackoff::kMaxEntries / 3);
}

// The flood's failures are all later than alice's, so dropping pairs purely by age would forget
// hers first and end her wait early.
TEST(LoginBackoff, ACallerFailingWithManyNamesDoesNotFreeThePairItIsHeldBackOn)
{
    TLoginBackoff b;
    const qint64 start = 1000000;
    for (int i = 0; i < 40; ++i)
        b.failed("alice", "10.0.0.9", start);
    // The pair must be held back before the flood starts, or the final check would prove nothing.
    ASSERT_FALSE(b.mayTry("alice", "10.0.0.9", start + 1));
    // Enough other names from the same address to fill the table several times over.
    for (int i = 0; i < 3 * TLoginBackoff::kMaxEntries; ++i)
        b.failed(QString("name%1").arg(i), "10.0.0.9", start + 1 + i / 100);
    EXPECT_LE(b.size(), TLoginBackoff::kMaxEntries);
    // The flood's clock moves one millisecond per hundred names, so this moment is just after its
    // last failure, and the wait earned at start must still be running.
    EXPECT_FALSE(b.mayTry("alice", "10.0.0.9", start + 1 + 3 * TLoginBackoff::kMaxEntries / 100));
}
