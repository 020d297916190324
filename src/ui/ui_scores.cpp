/*
 * Fills the match's score table, kill feed and match panel from data handed in or read from the
 * rule. UpdateRankings numbers the valid rows and passes each to its table entry, and passes the
 * local player's row to a separate entry as well. Kill lines are built from a template and removed
 * by a timed routine. The match panel is different: it polls the current game rule each frame and
 * needs no one to call it.
 */
#include "ui/ui_scores.h"

#include "character/base_network_game_character.h"
#include "data/formats.h"
#include "platform/engine/fields.h"
#include "platform/engine/routine.h"
#include "platform/engine/world.h"
#include "platform/net/network_view.h"
#include "platform/ui/graphic.h"
#include "rules/base_network_game_rule.h"
#include "ui/widget_values.h"

namespace arena {

namespace {

std::string N0(int value) {
    return Format::N0(static_cast<int64_t>(value));
}

// The view id of the local character's network object, 0 when there is none.
int LocalViewId() {
    // The 0 returned here means no local player, so callers test for it before comparing ids;
    // otherwise a missing character could match a row whose id is 0.
    BaseNetworkGameCharacter* local = BaseNetworkGameCharacter::Local();
    if (!local) return 0;
    NetworkView* view = local->GetComponent<NetworkView>();
    return view ? view->viewId() : 0;
}

// The parameters are taken by value because the routine goes on after Notify has returned. The
// line may be destroyed by something else during the wait, so the reference is tested again before
// use.
Routine DestroyAfter(Ref<GameObject> object, float seconds) {
    co_await WaitForSeconds(seconds);
    if (object) object->world().Destroy(object.get());
}

}  // namespace

// Any value other than the two teams gives white, which leaves a tinted image in its own colours.
Color TeamColor(Team team) {
    switch (team) {
        case Team::TeamA:
            return Color(0.0f, 0.447f, 0.698f, 1);  // #0072B2
        case Team::TeamB:
            return Color(0.902f, 0.624f, 0.0f, 1);  // #E69F00
        default:
            return Color(1);
    }
}

// ---- UINetworkGameScoreEntry ----

void UINetworkGameScoreEntry::Clear() {
    // Loops over pointers to the members, so the optional text references are neither copied nor
    // listed in separate calls.
    for (auto* t : {&textRank, &textName, &textScore, &textKillCount, &textAssistCount,
                    &textDieCount, &textTeam})
        SetText(*t, "");
    if (teamColorImage && teamColorImage->gameObject().activeSelf())
        teamColorImage->gameObject().SetActive(false);
}

void UINetworkGameScoreEntry::SetData(int rank, const NetworkGameScore& row) {
    // Clearing first means an invalid row leaves the entry blank, and a row without a team doesn't
    // keep the colour bar of the row shown before it.
    Clear();
    // Real rows have a positive view id; zero, negative ids and the Empty row stand for no player.
    if (row.viewId <= 0 || row == NetworkGameScore::Empty) return;
    // Appended, not concatenated: GCC 12 misreads "#" + text under -O2 (-Wrestrict).
    std::string rankText = "#";
    rankText += std::to_string(rank);
    SetText(textRank, rankText);
    SetPlainText(textName, row.playerName);
    SetText(textScore, N0(row.score));
    SetText(textKillCount, N0(row.killCount));
    SetText(textAssistCount, N0(row.assistCount));
    SetText(textDieCount, N0(row.dieCount));
    // Team B is tested first, then Team A; every other value shows the noTeam text.
    SetText(textTeam, row.team == Team::TeamB ? teamB : row.team == Team::TeamA ? teamA : noTeam);
    // Clear has just hidden the bar, so it is switched on again only for a row with a team.
    if (teamColorImage && row.team != Team::None) {
        teamColorImage->color = TeamColor(row.team);
        teamColorImage->gameObject().SetActive(true);
    }
    // The colour is set on every call, both ways, because an entry can hold the local player in
    // one update and somebody else in the next.
    int local = LocalViewId();
    Color c = local != 0 && row.viewId == local ? localTextColor : normalTextColor;
    for (auto* t : {&textRank, &textName, &textScore, &textKillCount, &textAssistCount,
                    &textDieCount, &textTeam}) {
        if (*t) (*t)->color = c;
    }
}

// ---- UINetworkGameScores ----

void UINetworkGameScores::UpdateRankings(const std::vector<NetworkGameScore>& rankings) {
    // Counts valid rows only, so skipped rows use up no rank: view ids 7, 0 and 9 get the ranks 1,
    // none and 2. The rankings must arrive already sorted, as nothing here orders them.
    int placed = 0;
    int local = LocalViewId();
    for (size_t i = 0; i < rankings.size(); ++i) {
        const NetworkGameScore& row = rankings[i];
        if (row.viewId <= 0) continue;
        if (i < userRankings.size() && userRankings[i]) userRankings[i]->SetData(placed + 1, row);
        // Doesn't depend on the table's length: with three table entries and the local player
        // fifth, the separate row still shows "#5". If the local player isn't in the rankings,
        // that row keeps its last content.
        if (local != 0 && row.viewId == local) UpdateLocalRank(placed + 1, row);
        ++placed;
    }
    // Entries past the end of the rankings are blanked, so players from a longer earlier list
    // don't linger: with 8 entries and 5 rows, entries 5 to 7 are cleared.
    for (size_t i = rankings.size(); i < userRankings.size(); ++i) {
        if (userRankings[i]) userRankings[i]->Clear();
    }
}

void UINetworkGameScores::UpdateLocalRank(int rank, const NetworkGameScore& ranking) {
    if (localRanking) localRanking->SetData(rank, ranking);
}

// ---- kill feed ----

void UIKillNotifyEntry::SetData(const std::string& killerName, const std::string& victimName,
                                const std::string& weaponName, const std::string& weaponIcon) {
    // The arguments go in as killer, victim, weapon, while the default format names the victim
    // first: killer Red, victim Blue and weapon Rifle give "Blue was killed by Red's Rifle".
    SetText(fullKillText,
            Format::Composite(fullKillTextFormat, {killerName, victimName, weaponName}));
    SetText(killerNameText, killerName);
    SetText(victimNameText, victimName);
    SetText(weaponNameText, weaponName);
    if (weaponIconRawImage) weaponIconRawImage->sprite = weaponIcon;
}

void UIKillNotifyEntry::Clear() {
    SetData("", "", "", "");
}

// Adds one line per call, and each line has its own timer, so several kills in quick succession
// are shown together and leave one by one.
void UIKillNotifies::Notify(const std::string& killerName, const std::string& victimName,
                            const std::string& weaponName, const std::string& weaponIcon) {
    if (entryPrefab.empty()) return;
    // Without a container the lines become children of this object.
    Transform* parent = container ? container.get() : &transform();
    GameObject* line =
        world().Instantiate(entryPrefab.name, Vector3(0), Quaternion(1, 0, 0, 0), parent);
    if (!line) return;
    // Set after the line has its parent, so it takes on the container's scale and rotation with
    // none of its own.
    line->transform().SetLocalScale(Vector3(1));
    line->transform().SetLocalRotation(Quaternion(1, 0, 0, 0));
    if (auto* entry = line->GetComponent<UIKillNotifyEntry>())
        entry->SetData(killerName, victimName, weaponName, weaponIcon);
    // Started even when the template has no UIKillNotifyEntry, so such a line is also removed
    // after entryVisibleDuration seconds.
    StartRoutine(DestroyAfter(Ref<GameObject>(line), entryVisibleDuration));
}

// ---- UIGameMatch ----

BaseNetworkGameManager* UIGameMatch::NetworkGameManager() const {
    return BaseNetworkGameManager::Singleton();
}

void UIGameMatch::Update() {
    BaseNetworkGameManager* manager = NetworkGameManager();
    // Without a manager or a rule the texts and containers keep their last state.
    if (!manager || !manager->gameRule) return;
    BaseNetworkGameRule& rule = *manager->gameRule;
    float t = rule.RemainsMatchTime();
    // The clock is blank, not zero, once no time remains or when the rule reports none.
    SetText(textMatchCountDown, t <= 0 ? std::string() : Format::ClockFromSeconds(t));
    SetText(textMatchScore, N0(rule.MatchScore()));
    SetText(textMatchKill, N0(rule.MatchKill()));
    SetText(textTeamScoreA, N0(rule.TeamScoreA()));
    SetText(textTeamKillA, N0(rule.TeamKillA()));
    SetText(textTeamScoreB, N0(rule.TeamScoreB()));
    SetText(textTeamKillB, N0(rule.TeamKillB()));
    // A kill value of 0 hides the whole container, so the "0" written above isn't seen inside it.
    SetActive(matchKillContainer, rule.MatchKill() > 0);
    SetActive(teamScoresContainer, rule.IsTeamGameplay());
}

// The names given here are the keys under which authored data finds each type and its fields, so
// renaming a string breaks that data even though the code still compiles.
void RegisterScoreViewTypes(ComponentRegistry& registry) {
    registry.Register<UINetworkGameScoreEntry>(
        "UINetworkGameScoreEntry", [](FieldReader& r, UINetworkGameScoreEntry& e) {
            r("textRank", e.textRank)("textName", e.textName)("textScore", e.textScore)(
                "textKillCount", e.textKillCount)("textAssistCount", e.textAssistCount)(
                "textDieCount", e.textDieCount)("textTeam", e.textTeam)(
                "teamColorImage", e.teamColorImage)("noTeam", e.noTeam)("teamA", e.teamA)(
                "teamB", e.teamB)("normalTextColor", e.normalTextColor)("localTextColor",
                                                                        e.localTextColor);
        });
    registry.Register<UINetworkGameScores>(
        "UINetworkGameScores", [](FieldReader& r, UINetworkGameScores& s) {
            r("userRankings", s.userRankings)("localRanking", s.localRanking);
        });
    registry.Register<UIKillNotifyEntry>(
        "UIKillNotifyEntry", [](FieldReader& r, UIKillNotifyEntry& e) {
            r("fullKillTextFormat", e.fullKillTextFormat)("fullKillText", e.fullKillText)(
                "killerNameText", e.killerNameText)("victimNameText", e.victimNameText)(
                "weaponNameText", e.weaponNameText)("weaponIconRawImage", e.weaponIconRawImage);
        });
    registry.Register<UIKillNotifies>("UIKillNotifies", [](FieldReader& r, UIKillNotifies& k) {
        r("entryPrefab", k.entryPrefab)("container", k.container)("entryVisibleDuration",
                                                                  k.entryVisibleDuration);
    });
    registry.Register<UIGameMatch>("UIGameMatch", [](FieldReader& r, UIGameMatch& m) {
        r("textMatchCountDown", m.textMatchCountDown)("textMatchScore", m.textMatchScore)(
            "textMatchKill", m.textMatchKill)("textTeamScoreA", m.textTeamScoreA)(
            "textTeamKillA", m.textTeamKillA)("textTeamScoreB", m.textTeamScoreB)(
            "textTeamKillB", m.textTeamKillB)("teamScoresContainer", m.teamScoresContainer)(
            "matchKillContainer", m.matchKillContainer);
    });
}

}  // namespace arena
