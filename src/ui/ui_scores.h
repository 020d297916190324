// The views of a match's state: the ranked score table with the local player's own row, the
// kill feed, and the match view (clock, limits and team totals straight from the rule).
#pragma once

#include <string>
#include <vector>

#include "network/base_network_game_manager.h"
#include "platform/engine/assets.h"
#include "platform/engine/fields.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace arena {

class Image;
class RawImage;
class Text;

// One row of the score table.
class UINetworkGameScoreEntry : public Behaviour {
public:
    Ref<Text> textRank;
    Ref<Text> textName;
    Ref<Text> textScore;
    Ref<Text> textKillCount;
    Ref<Text> textAssistCount;
    Ref<Text> textDieCount;
    Ref<Text> textTeam;
    // Tinted in the row's team colour in team matches (a bar beside the row).
    Ref<Image> teamColorImage;
    std::string noTeam = "None";
    std::string teamA = "Team A";
    std::string teamB = "Team B";
    Color normalTextColor{1, 1, 1, 1};
    Color localTextColor{1, 0.92156863f, 0.015686275f, 1};

    void SetData(int rank, const NetworkGameScore& ranking);
    void Clear();
};

class UINetworkGameScores : public Behaviour {
public:
    std::vector<Ref<UINetworkGameScoreEntry>> userRankings;
    Ref<UINetworkGameScoreEntry> localRanking;

    void UpdateRankings(const std::vector<NetworkGameScore>& rankings);
    void UpdateLocalRank(int rank, const NetworkGameScore& ranking);
};

// One line of the kill feed.
class UIKillNotifyEntry : public Behaviour {
public:
    std::string fullKillTextFormat = "{1} was killed by {0}'s {2}";
    Ref<Text> fullKillText;
    Ref<Text> killerNameText;
    Ref<Text> victimNameText;
    Ref<Text> weaponNameText;
    Ref<Image> weaponIconRawImage;

    void SetData(const std::string& killerName, const std::string& victimName,
                 const std::string& weaponName, const std::string& weaponIcon);
    void Clear();
};

class UIKillNotifies : public Behaviour {
public:
    TemplateName entryPrefab;
    Ref<Transform> container;
    float entryVisibleDuration = 2;

    void Notify(const std::string& killerName, const std::string& victimName,
                const std::string& weaponName, const std::string& weaponIcon);
};

class UIGameMatch : public Behaviour {
public:
    Ref<Text> textMatchCountDown;
    Ref<Text> textMatchScore;
    Ref<Text> textMatchKill;
    Ref<Text> textTeamScoreA;
    Ref<Text> textTeamKillA;
    Ref<Text> textTeamScoreB;
    Ref<Text> textTeamKillB;
    // Shown only in team matches (the team totals).
    Ref<GameObject> teamScoresContainer;
    // Shown only when the rule has a kill limit (a battle royale has none).
    Ref<GameObject> matchKillContainer;

    BaseNetworkGameManager* NetworkGameManager() const;
    void Update() override;
};

// The colours of the two teams, a pair that colour-blind players tell apart (blue and orange).
Color TeamColor(Team team);

void RegisterScoreViewTypes(ComponentRegistry& registry);

}  // namespace arena
