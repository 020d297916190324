// The room directory's stored forms: tickets and room entries read back from Redis with bounds
// (anything else is refused, not trusted), the lobby list built from it, and heartbeats that let
// everything they write expire.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/net/server/directory.h"

namespace arena::net {
namespace {

TEST(Directory, TicketsStandOnlyForTheirRequestAndPlayer) {
    RoomOptions options;
    options.maxPlayers = 4;
    options.initialProperties = {{"R", NetValue("mine")}};
    // The user id is encoded with the request, and decoding needs the same id again; a ticket
    // presented under another name gives nothing.
    const std::string value = EncodeTicket("ann", CreateRoom{"room-1", options});
    ASSERT_FALSE(value.empty());
    auto request = DecodeTicket(value, "ann");
    ASSERT_TRUE(request);
    // The decoded request is a variant; get_if returns null if it holds another kind, which the
    // next line checks before use.
    auto* create = std::get_if<CreateRoom>(&*request);
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create->name, "room-1");
    EXPECT_EQ(create->options.maxPlayers, 4);
    EXPECT_EQ(create->options.initialProperties.at("R"), NetValue("mine"));

    const std::string join = EncodeTicket("ann", JoinRoom{"room-1"});
    struct Case {
        const char* what;
        std::string value, user;
    };
    // A value starts with a length byte and the user id. 0x40 claims 64 characters where three
    // follow. In the last row 0x7f matches its 127 letters, and join.substr(4) drops the old
    // length byte and "ann" (1 + 3), so only the length of the id is at fault.
    const std::vector<Case> refused = {
        {"another player", value, "bob"},
        {"a longer user id", value, "anna"},
        {"empty", "", "ann"},
        {"user id past the end", std::string(1, '\x40') + "ann", "ann"},
        {"cut short", join.substr(0, join.size() - 1), "ann"},
        {"trailing bytes", join + "x", "ann"},
        {"not an entry", EncodeTicket("ann", JoinLobby{}), "ann"},
        {"user id over its bound", std::string(1, '\x7f') + std::string(127, 'a') + join.substr(4),
         std::string(127, 'a')},
    };
    for (const Case& c : refused)
        EXPECT_FALSE(DecodeTicket(c.value, c.user)) << c.what;
    // The unaltered value decodes, so the refusals above come from the alterations and not from
    // the base they were built on.
    EXPECT_TRUE(DecodeTicket(join, "ann"));
}

TEST(Directory, TicketsAndProcessIdsAreRandomHex) {
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        std::string t = NewTicket();
        EXPECT_TRUE(IsTicket(t)) << t;
        seen.insert(t);
    }
    EXPECT_EQ(seen.size(), 64u);
    EXPECT_EQ(NewProcessId().size(), 16u);
    // A ticket is exactly 32 lowercase hex digits. The rows are one short, one long, upper case, a
    // letter past f, and a path prefix padded to the right length (3 + 29 = 32).
    for (std::string bad : {std::string(31, 'a'), std::string(33, 'a'), std::string(32, 'A'),
                            std::string(32, 'g'), std::string("../") + std::string(29, 'a')})
        EXPECT_FALSE(IsTicket(bad)) << bad;
}

TEST(Directory, EntriesReadBackOnlyWhenWhole) {
    RoomListEntry e{"room-1", 3, 10, true, {{"S", NetValue("Arena01")}}};
    auto back = DecodeEntry(EncodeEntry(e));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, "room-1");
    EXPECT_EQ(back->playerCount, 3);
    EXPECT_EQ(back->lobbyProperties.at("S"), NetValue("Arena01"));
    // A stored value must hold exactly one entry; a well-formed list of two is refused rather than
    // cut down to its first.
    auto two = Encode(RoomList{{e, e}});
    EXPECT_FALSE(DecodeEntry(std::string(two.begin(), two.end())));
    EXPECT_FALSE(DecodeEntry("junk"));
    EXPECT_FALSE(DecodeEntry(""));
}

TEST(Directory, ListOfPutsJoinableRoomsFirstOldestFirstAndHidesInvisibleOnes) {
    auto room = [](std::string name, uint8_t players, bool open, bool visible) {
        // Every room has a capacity of 4, so four players make it full. The order in the snapshot
        // below stands for age, oldest first.
        RoomRecord r;
        r.entry = RoomListEntry{std::move(name), players, 4, open, {}};
        r.capacity = 4;
        r.isVisible = visible;
        return r;
    };
    DirectorySnapshot s;
    s.rooms = {room("full", 4, true, true), room("old", 1, true, true),
               room("closed", 1, false, true), room("hidden", 1, true, false),
               room("new", 2, true, true)};
    std::vector<std::string> names;
    for (auto& e : ListOf(s).rooms)
        names.push_back(e.name);
    // "old" (1 of 4) and "new" (2 of 4) can be joined and lead in their given order. "full" and
    // "closed" follow in theirs, and "hidden" is left out.
    EXPECT_EQ(names, (std::vector<std::string>{"old", "new", "full", "closed"}));
}

TEST(Directory, EverythingAHeartbeatWritesExpires) {
    DirectoryKeys keys("eu");
    ProcessRecord self{"p1", "10.0.0.2:5056", 3, 2};
    std::vector<RoomSummary> rooms(2);
    rooms[0].entry.name = "a";
    rooms[1].entry.name = "b";
    auto commands = HeartbeatCommands(keys, self, rooms, {"gone"}, {1, 2}, 3000);
    // Sorts the commands by their first word and keeps the key, which is the second. Being sets,
    // they ignore the order of the commands and any repeats.
    std::set<std::string> written, expiring, deleted;
    for (auto& c : commands) {
        if (c[0] == "HSET") written.insert(c[1]);
        if (c[0] == "PEXPIRE") expiring.insert(c[1]);
        if (c[0] == "DEL") deleted.insert(c[1]);
    }
    EXPECT_EQ(written,
              (std::set<std::string>{"arena:eu:process:p1", "arena:eu:room:a", "arena:eu:room:b"}));
    // Equality in both directions: a key written without an expiry would outlive a process that
    // died, and an expiry for an unwritten key would be stray.
    EXPECT_EQ(expiring, written);
    EXPECT_EQ(deleted, std::set<std::string>{"arena:eu:room:gone"});
    // Only room keys of the directory's own region count as listed; another region's room and a
    // ticket key do not.
    EXPECT_TRUE(keys.IsListed("arena:eu:room:a"));
    EXPECT_FALSE(keys.IsListed("arena:us:room:a"));
    EXPECT_FALSE(keys.IsListed("arena:eu:ticket:p1:00"));
}

}  // namespace
}  // namespace arena::net
