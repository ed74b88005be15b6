/*
 * Checks the reliable UDP mode from outside, playing its peer with datagrams built word by word.
 * One socket has the mode switched on and the other stays plain, so what reaches the plain one is
 * the wire bytes themselves, read back from the fixture's event list. Timed acknowledgements and
 * resends follow `now`, a clock in microseconds that the tests move by hand, so a timing test
 * advances it first and then pumps.
 */
#include "Network/Network_Rely.h"

#include <algorithm>
#include <set>

#include "Base/CRC32.h"
#include "Network/Network_test_support.h"

namespace QS_FILE_ID {

namespace {
// Copies each word in the machine's own byte order, four bytes apiece, with no separators.
std::string Words(std::initializer_list<uint32_t> words)
{
    std::string out;
    for (uint32_t w : words) out.append(reinterpret_cast<const char*>(&w), 4);
    return out;
}

// A reliable packet as the wire has it: the CRC of everything after it.
std::string Packet(uint32_t type, uint32_t sequence, const std::string& payload, bool sequenced = true)
{
    // With a sequence the header is 12 bytes, so Packet(1, 7, "hello") is 17 bytes long; without
    // one it is 8, and "loose" makes 13.
    const std::string body = (sequenced ? Words({type, sequence}) : Words({type})) + payload;
    const uint32_t crc = CRC32_Calc(body.data(), body.size());
    return Words({crc}) + body;
}

// The index counts words, not bytes, and nothing checks it: the caller must know that 4 * index +
// 4 bytes are there. The copy avoids an unaligned read.
uint32_t WordAt(const std::string& bytes, size_t index)
{
    uint32_t w = 0;
    std::memcpy(&w, bytes.data() + 4 * index, 4);
    return w;
}

// A socket in reliable mode and a plain one that plays its peer by hand.
struct RelyTest : NetworkFixture {
    int relyPort = 0, peerPort = 0, rely = -1, peer = -1;
    void SetUp() override
    {
        NetworkFixture::SetUp();
        rely = int(Num("network_create_socket_ext", {R(1), R(0)}));
        peer = int(Num("network_create_socket_ext", {R(1), R(0)}));
        ASSERT_GE(rely, 0);
        ASSERT_GE(peer, 0);
        // Both sockets were created with port 0, so the system chose the ports and they have to be
        // asked for.
        relyPort = PortOf(rely);
        peerPort = PortOf(peer);
        // Only this socket becomes reliable. If the peer did too, its events would no longer show
        // headers and acknowledgements.
        Num("network_set_config", {R(2), R(rely)});
    }
    void PeerSends(const std::string& datagram)
    {
        const int b = Bytes(datagram);
        // The raw send adds no frame, so the count returned must equal the datagram's own size.
        EXPECT_EQ(Num("network_send_udp_raw", {R(peer), S("127.0.0.1"), R(relyPort), R(b), R(double(datagram.size()))}),
                  double(datagram.size()));
        Buffer_Delete(b);
    }
    // Datagrams the peer received.
    static std::vector<std::string> AtPeer(int peerId)
    {
        std::vector<std::string> out;
        for (const NetEvent& e : events)
            if (e.type == 3 && e.id == peerId) out.push_back(e.payload);
        return out;
    }
    // Every sequence that acknowledgements received by the peer name.
    std::set<uint32_t> AcknowledgedAtPeer()
    {
        std::set<uint32_t> out;
        for (const std::string& d : AtPeer(peer))
            if (d.size() >= 12 && WordAt(d, 1) == 2)
                for (size_t i = 3; i < d.size() / 4; ++i) out.insert(WordAt(d, i));
        return out;
    }
    // The acknowledgements the peer received, once each, in the order they came.
    std::vector<std::vector<uint32_t>> AcknowledgementsAtPeer()
    {
        std::vector<std::vector<uint32_t>> out;
        std::set<uint32_t> seen;
        for (const std::string& d : AtPeer(peer)) {
            // An acknowledgement sent again keeps its own sequence, so the insert fails and the
            // copy is skipped. The insert comes last in the condition so that data packets never
            // enter the set.
            if (d.size() < 12 || WordAt(d, 1) != 2 || !seen.insert(WordAt(d, 2)).second) continue;
            out.emplace_back();
            for (size_t i = 3; i < d.size() / 4; ++i) out.back().push_back(WordAt(d, i));
        }
        return out;
    }
    int DataEventsAtRely()
    {
        int n = 0;
        for (const NetEvent& e : events) n += e.type == 3 && e.id == rely;
        return n;
    }
};

// The cases share one socket and run in order: the second depends on sequence 7 having been
// received by the first.
TEST_F(RelyTest, GoodRepeatedCorruptShortAndUnknownPackets)
{
    struct Case {
        const char* name;
        std::string datagram;
        int events;  // data events it raises
        const char* logged;
    };
    std::string flipped = Packet(1, 8, "flip");
    // Byte 13 is the second payload byte, after the 12 of the header. The flip turns 'l' into 'h'
    // while the CRC still covers "flip".
    flipped[13] ^= 0x04;
    // The CRC is right, so only the length can be at fault: 10 bytes, where type 1 needs 12 for
    // its header.
    const std::string shortWithCrc = [] {
        const std::string body = Words({1}) + "ab";  // type 1 without its sequence
        const uint32_t crc = CRC32_Calc(body.data(), body.size());
        return Words({crc}) + body;
    }();
    const Case cases[] = {
        {"data", Packet(1, 7, "hello"), 1, nullptr},
        {"the same data again", Packet(1, 7, "hello"), 0, "Already received packet 7 from 127.0.0.1:"},
        {"data in a whole frame", Packet(1, 9, Frame("ab")), 1, nullptr},
        {"data in a frame claiming more than came", Packet(1, 10, Frame("ab", 500)), 0,
         "claims 500 bytes where 2 came with it: dropped\n"},
        {"unsequenced", Packet(0, 0, "loose", false), 1, nullptr},
        {"a flipped bit", flipped, 0, "RELY: crc on incoming packet from 127.0.0.1:"},
        {"a type 1 shorter than its header", shortWithCrc, 0, "RELY: malformed packet from 127.0.0.1:"},
        {"shorter than any header", std::string("abc"), 0, "RELY: malformed packet from 127.0.0.1:"},
        {"an unknown type", Packet(5, 1, "x"), 0, "(unknown type).  discarding!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The wait for a rejected packet ends at the first log text, so text left from the case
        // before would end it too early.
        log.text.clear();
        const int before = DataEventsAtRely();
        PeerSends(c.datagram);
        if (c.events) {
            ASSERT_TRUE(PumpUntil([&] { return DataEventsAtRely() == before + c.events; }));
        } else {
            ASSERT_TRUE(PumpUntil([&] { return !log.text.empty(); }));
        }
        // Waiting for the expected event cannot show a surplus one; pumping on and counting again
        // does.
        PumpQuiet();
        EXPECT_EQ(DataEventsAtRely(), before + c.events);
        if (c.logged) {
            EXPECT_TRUE(log.Has(c.logged)) << log.text;
        }
    }
    EXPECT_EQ(Last(3)->payload, "loose");
}

// Early in a run, when the clock has not yet reached a second, a new peer's
// first packet is acknowledged at once; later ones wait out the second.
TEST_F(RelyTest, ANewPeerIsAcknowledgedAtOnceThenAfterASecond)
{
    // This is 0.2 seconds: a check that merely compared the clock with a last time of zero would
    // hold the first acknowledgement back.
    now = 200000;
    PeerSends(Packet(1, 600, "a"));
    ASSERT_TRUE(PumpUntil([&] { return AcknowledgementsAtPeer().size() == 1; }));
    EXPECT_EQ(AcknowledgementsAtPeer()[0], std::vector<uint32_t>{600});
    PeerSends(Packet(1, 600, "a"));
    PeerSends(Packet(1, 601, "b"));
    PeerSends(Packet(1, 602, "c"));
    // Four datagrams were sent but three data events are due, since the second 600 is a repeat.
    ASSERT_TRUE(PumpUntil([&] { return DataEventsAtRely() == 3; }));
    PumpQuiet();
    EXPECT_EQ(AcknowledgementsAtPeer().size(), 1u);
    // 1.1 seconds take the clock past the interval. The list checked below also shows that the
    // repeated 600 is not named again.
    now += 1100000;
    ASSERT_TRUE(PumpUntil([&] { return AcknowledgementsAtPeer().size() == 2; }));
    EXPECT_EQ(AcknowledgementsAtPeer()[1], (std::vector<uint32_t>{601, 602}));
}

TEST_F(RelyTest, AnUnacknowledgedPacketIsSentAgainEveryThreeSeconds)
{
    const int b = Bytes("data!");
    // The result counts the payload alone, although 12 header bytes go out with it and 17 arrive.
    EXPECT_EQ(Num("network_send_udp", {R(rely), S("127.0.0.1"), R(peerPort), R(b), R(5)}), 5);
    ASSERT_TRUE(PumpUntil([&] { return AtPeer(peer).size() == 1; }));
    const std::string first = AtPeer(peer)[0];
    ASSERT_EQ(first.size(), 17u);
    EXPECT_EQ(WordAt(first, 0), CRC32_Calc(first.data() + 4, first.size() - 4));
    EXPECT_EQ(WordAt(first, 1), 1u);
    EXPECT_EQ(first.substr(12), "data!");
    // Counts datagrams equal byte for byte, so a resend must keep its sequence and CRC to be
    // counted.
    const auto copies = [&] {
        const std::vector<std::string> seen = AtPeer(peer);
        return std::count(seen.begin(), seen.end(), first);
    };
    // 2.9 seconds is just short of the interval, so the count must stay at one.
    now += 2900000;
    PumpQuiet();
    EXPECT_EQ(copies(), 1);
    for (int sends = 2; sends <= 3; ++sends) {
        now += 3100000;
        ASSERT_TRUE(PumpUntil([&] { return copies() == sends; }));
    }
    // The peer's acknowledgement ends the resends. It is acknowledged in
    // turn a second later, and that acknowledgement waits for its own.
    PeerSends(Packet(2, 100, Words({WordAt(first, 2)})));
    now += 1100000;
    ASSERT_TRUE(PumpUntil([&] { return AcknowledgedAtPeer().count(100) == 1; }));
    now += 3100000;
    PumpQuiet();
    EXPECT_EQ(copies(), 3);
    // The one still pending is the acknowledgement of packet 100, which the peer never answered;
    // the data packet has left the list.
    EXPECT_EQ(RELY_PendingCount(), 1);
    Buffer_Delete(b);
}

TEST_F(RelyTest, TwoReliablePeersAcknowledgeEachOtherAboutOnceASecond)
{
    // With both ends reliable the peer's headers are taken off before the event, so the payload is
    // compared directly.
    Num("network_set_config", {R(2), R(peer)});
    const int b = Bytes("once");
    Num("network_send_udp", {R(rely), S("127.0.0.1"), R(peerPort), R(b), R(4)});
    ASSERT_TRUE(PumpUntil([&] { return Count(3) == 1; }));
    EXPECT_EQ(Last(3)->payload, "once");
    // Each second the newest acknowledgement is acknowledged in turn; no
    // packet waits long enough to be sent again, and the data arrives once.
    for (int second = 0; second < 8; ++second) {
        // Eight rounds of 1.1 seconds make 8.8 in all, enough for more than two resend intervals
        // to pass if a packet were left unanswered.
        now += 1100000;
        Step();
        PumpQuiet();
        EXPECT_LE(RELY_PendingCount(), 2) << second;
    }
    EXPECT_EQ(Count(3), 1);
    EXPECT_FALSE(log.Has("Already received"));
    Buffer_Delete(b);
}

TEST_F(RelyTest, MoreThanARingOfPacketsBetweenAcknowledgementsAreAllAcknowledged)
{
    constexpr uint32_t kPackets = 300;
    for (uint32_t s = 1; s <= kPackets; ++s) {
        PeerSends(Packet(1, s, "p"));
        // Pumping after every 50 keeps datagrams from piling up in the receiving socket, where UDP
        // may drop them silently.
        if (s % 50 == 0) {
            ASSERT_TRUE(PumpUntil([&] { return DataEventsAtRely() == int(s); }));
        }
    }
    // The frozen clock sent no timed acknowledgement; a full ring sent its own.
    now += 1100000;
    Step();
    ASSERT_TRUE(PumpUntil([&] { return AcknowledgedAtPeer().size() == kPackets; }));
    // 300 distinct sequences with 1 as the smallest and 300 as the largest leave no gap between
    // them.
    EXPECT_EQ(*AcknowledgedAtPeer().begin(), 1u);
    EXPECT_EQ(*AcknowledgedAtPeer().rbegin(), kPackets);
}
}  // namespace

}  // namespace QS_FILE_ID
