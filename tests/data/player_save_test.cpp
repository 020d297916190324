/*
 * Checks how the player's name, selected indexes and index maps pass through the preference store.
 * The tests write through one side and read through the other, which pins both the key names and
 * the stored text. The parser rows then show that a malformed piece is dropped without losing its
 * valid neighbours.
 */
#include "data/player_save.h"

#include <regex>

#include <gtest/gtest.h>

#include "data/test_content.h"

namespace arena {
namespace {

class PlayerSaveTest : public ::testing::Test {
protected:
    // Declared before the scope because members are built in order and destroyed in reverse, so
    // the scope ends while its world still exists.
    std::unique_ptr<World> world = test::MakeWorld();
    World::Scope scope{*world};
};

TEST_F(PlayerSaveTest, FirstNameIsAGuestNameThatStays) {
    EXPECT_FALSE(PlayerPrefs::HasKey("SavePlayerName"));
    std::string name = PlayerSave::GetPlayerName();
    EXPECT_TRUE(std::regex_match(name, std::regex("Guest-[0-9]{4}"))) << name;
    // Skips the six characters of "Guest-", so "Guest-0042" gives 42.
    int n = std::stoi(name.substr(6));
    EXPECT_GE(n, 1);
    EXPECT_LE(n, 9998);
    // Reading the name has also stored it, which is why the second read returns the same guest
    // name.
    EXPECT_EQ(PlayerPrefs::GetString("SavePlayerName"), name);
    EXPECT_EQ(PlayerSave::GetPlayerName(), name);
}

// An empty name that was set counts as a choice: the key exists, so no guest name replaces it.
TEST_F(PlayerSaveTest, EmptyNameIsKept) {
    PlayerSave::SetPlayerName("");
    EXPECT_EQ(PlayerSave::GetPlayerName(), "");
    EXPECT_TRUE(PlayerPrefs::HasKey("SavePlayerName"));
}

TEST_F(PlayerSaveTest, IndexesDefaultToZeroAndUseTheirKeys) {
    EXPECT_EQ(PlayerSave::GetCharacter(), 0);
    EXPECT_EQ(PlayerSave::GetHead(), 0);
    PlayerSave::SetCharacter(7);
    PlayerSave::SetHead(-2);
    EXPECT_EQ(PlayerPrefs::GetInt("SaveSelectCharacter"), 7);
    EXPECT_EQ(PlayerPrefs::GetInt("SaveSelectHead"), -2);
    EXPECT_EQ(PlayerSave::GetCharacter(), 7);
    EXPECT_EQ(PlayerSave::GetHead(), -2);
}

TEST_F(PlayerSaveTest, MapsAreStoredAsText) {
    PlayerSave::SetWeapons({{0, 2}, {1, 0}});
    EXPECT_EQ(PlayerPrefs::GetString("SaveSelectWeapons"), "0:2|1:0");
    PlayerSave::SetCustomEquipments({{3, 1}, {-1, 12}, {0, 0}});
    EXPECT_EQ(PlayerPrefs::GetString("SaveCustomEquipments"), "3:1|-1:12|0:0");
    EXPECT_EQ(PlayerSave::GetCustomEquipments(), (PlayerSave::IndexMap{{3, 1}, {-1, 12}, {0, 0}}));
    // Saving an empty map keeps the key with empty text instead of deleting it.
    PlayerSave::SetWeapons({});
    EXPECT_TRUE(PlayerPrefs::HasKey("SaveSelectWeapons"));
    EXPECT_EQ(PlayerPrefs::GetString("SaveSelectWeapons"), "");
    EXPECT_TRUE(PlayerSave::GetWeapons().empty());
}

struct ParseCase {
    const char* name;
    const char* text;
    PlayerSave::IndexMap expected;
    friend void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }
};

class IndexMapParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(IndexMapParseTest, ReadsStoredText) {
    EXPECT_EQ(PlayerSave::ParseIndexMap(GetParam().text), GetParam().expected);
}

// A piece needs exactly two parts that are both whole integers in int range. Spaces are not
// trimmed, so " 1:2|3:4 " loses both pieces, one to the leading space and one to the trailing one.
// For a repeated key the first value wins: "1:2|1:5" gives 1:2.
INSTANTIATE_TEST_SUITE_P(
    Texts, IndexMapParseTest,
    ::testing::Values(ParseCase{"Empty", "", {}}, ParseCase{"Two", "0:2|1:0", {{0, 2}, {1, 0}}},
                      ParseCase{"StoredOrderKept", "5:1|2:0|9:3", {{5, 1}, {2, 0}, {9, 3}}},
                      ParseCase{"PieceWithoutColonSkipped", "0:2|x|1:0", {{0, 2}, {1, 0}}},
                      ParseCase{"ThreePartsSkipped", "3:1:4|2:2", {{2, 2}}},
                      ParseCase{"NegativeValues", "-1:-5", {{-1, -5}}},
                      ParseCase{"NotIntegersSkipped", "a:1|2:b|1.5:2|3:4", {{3, 4}}},
                      ParseCase{"SpacesSkipped", " 1:2|3:4 ", {}},
                      ParseCase{"OutOfRangeSkipped", "99999999999:1|1:1", {{1, 1}}},
                      ParseCase{"RepeatedKeyKeepsTheFirst", "1:2|1:5|0:0", {{1, 2}, {0, 0}}},
                      ParseCase{"EmptyPieces", "||1:1||", {{1, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IndexMapFormatTest, RoundTripsInOrder) {
    PlayerSave::IndexMap map{{9, 0}, {0, 9}, {4, 4}, {-3, 7}};
    EXPECT_EQ(PlayerSave::ParseIndexMap(PlayerSave::FormatIndexMap(map)), map);
    EXPECT_EQ(PlayerSave::FormatIndexMap({}), "");
}

}  // namespace
}  // namespace arena
