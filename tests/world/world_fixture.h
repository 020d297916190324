// Offline matches on one participant (and online ones on the in-process hub) with the world
// items cleared away, and helpers to place characters, make bots and spawn items by hand.
#pragma once

#include <string>
#include <vector>

#include "../network/offline_match_fixture.h"
#include "data/monetization_utils.h"
#include "data/weapon_data.h"
#include "platform/physics/physics.h"
#include "rules/base_network_game_rule.h"
#include "world/bot_entity.h"
#include "world/gameplay_manager.h"
#include "world/match_stats.h"
#include "world/pickup_entity.h"
#include "world/power_up_entity.h"
#include "world/trap_entity.h"

namespace arena::testing {

class WorldFixture : public OfflineMatchFixture {
protected:
    // A corner of the arena that no spawn area, trap or item area reaches.
    static inline const Vector3 kQuiet{22, 0, -24};

    // A bot made as the rule makes them, standing still at the position, with these weapons.
    BotEntity* AddBot(World& w, Vector3 position, const std::vector<std::string>& weapons,
                      const std::string& name) {
        BotEntity* bot = In(w, [&] {
            auto* rule = dynamic_cast<BaseNetworkGameRule*>(Manager(w).gameRule);
            auto* b = dynamic_cast<BotEntity*>(rule->NewBot());
            std::vector<int> ids;
            for (auto& n : weapons)
                ids.push_back(WeaponId(n));
            b->set_selectWeapons(MakeItemIdList(ids));
            b->SetPlayerName(name);
            Pin(b, position);
            return b;
        });
        Step(2);
        Place(w, bot, position);
        return bot;
    }

    // Keeps a bot walking to where it stands.
    static void Pin(BotEntity* b, Vector3 position) {
        b->isFixRandomMoveAroundPoint = true;
        b->fixRandomMoveAroundPoint = position;
        b->fixRandomMoveAroundDistance = 0;
    }

    template <class T>
    T* SpawnItem(World& w, const std::string& templateName, Vector3 position) {
        return In(w, [&]() -> T* {
            GameObject* o = Network::InstantiateRoomObject(templateName, position);
            if (!o) return nullptr;
            T* item = o->GetComponent<T>();
            item->SetPrefabName(templateName);
            return item;
        });
    }

    static void SetSlot(CharacterEntity* c, int index, const std::string& weapon, int ammo,
                        int reserve) {
        EquippedWeapon slot;
        slot.defaultId = slot.weaponId = WeaponId(weapon);
        slot.currentAmmo = ammo;
        slot.currentReserveAmmo = reserve;
        c->equippedWeapons[static_cast<size_t>(index)] = slot;
    }
};

}  // namespace arena::testing
