/*
 * Keeps one audio manager per world, holds the volume settings by id and registers the audio
 * components that content can use. Awake claims the singleton slot, fills the settings map and
 * connects combat sounds to the effects volume. Other audio components reach their level through
 * AudioComponent, which turns its setting type into an id and asks the manager. Missing pieces
 * such as no manager, no audio system or an unknown id give silence rather than an error.
 */
#include "audio/audio_manager.h"

#include <unordered_set>

#include "audio/audio_slider.h"
#include "audio/audio_source_setter.h"
#include "audio/audio_toggle.h"
#include "audio/background_music.h"
#include "audio/button_sound.h"
#include "audio/match_sounds.h"
#include "character/combat_audio.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_system.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"

namespace arena {

namespace {

// Lives in the world's globals, so separate worlds have separate managers and separate lists of
// missing clips.
struct AudioManagerSlot {
    Ref<AudioManager> singleton;
    std::unordered_set<std::string> missingClips;  // named by content but absent, told once
};

// A clip by asset name; null (with one warning per name) when there is none.
const AudioClip* ClipNamed(World& world, const std::string& name) {
    if (world.assets().HasAsset(name)) {
        if (auto* clip = world.assets().Load<AudioClip>(name)) return clip;
    }
    // insert reports true only for a name that was not in the set, which limits the warning to one
    // per name. An asset that exists but does not load as a clip ends up here too.
    if (world.Global<AudioManagerSlot>().missingClips.insert(name).second)
        Debug::LogWarning("No sound named \"" + name + "\"");
    return nullptr;
}

}  // namespace

// Null when no world is current or no manager has claimed the slot, so callers have to check.
AudioManager* AudioManager::Singleton() {
    World* world = World::CurrentOrNull();
    return world ? world->Global<AudioManagerSlot>().singleton.get() : nullptr;
}

void AudioManager::Awake() {
    AudioManagerSlot& slot = world().Global<AudioManagerSlot>();
    // A second manager, for instance from a scene loaded again, removes its own object and returns
    // before touching settings or the combat hook. The first one survives scene changes and keeps
    // its state.
    if (slot.singleton && slot.singleton.get() != this) {
        world().Destroy(&gameObject());
        return;
    }
    slot.singleton = Ref<AudioManager>(this);
    world().DontDestroyOnLoad(gameObject());
    AudioSystem& audio = AudioSystem::Ensure(world());
    if (audio.headless()) audio.SetPaused(true);

    // The map holds copies keyed by id, and the setters below change those copies. Edits to the
    // member settings after Awake therefore have no effect on volume. An entry in
    // otherVolumeSettings with the id of a built-in setting takes its place.
    VolumeSettings.clear();
    for (const AudioSetting* s :
         {&masterVolumeSetting, &bgmVolumeSetting, &sfxVolumeSetting, &ambientVolumeSetting})
        VolumeSettings[s->id] = *s;
    for (const AudioSetting& s : otherVolumeSettings)
        VolumeSettings[s.id] = s;  // a later setting with the same id replaces an earlier one

    // Combat sounds play at the effects level; a hook a test installed first stays.
    CombatAudio& combat = world().Global<CombatAudio>();
    if (!combat.playOneShot) {
        World* w = &world();
        // Captures the world and not the manager, and looks the manager up on each call, so the
        // hook stays usable if the manager is gone. The level is read at play time, so volume
        // changes apply to the next sound.
        combat.playOneShot = [w](const std::string& clip, Vector3 position) {
            AudioManager* manager = w->Global<AudioManagerSlot>().singleton.get();
            if (!manager) return;
            const AudioClip* c = ClipNamed(*w, clip);
            if (!c) return;
            float level = manager->GetVolumeLevel(manager->sfxVolumeSetting.id);
            AudioSystem::Ensure(*w).PlayClipAtPoint(c, position, level);
        };
        // Remembers who installed the hook. OnDestroy clears it only when this is set, so a
        // destroyed duplicate, or a manager that found a hook already there, leaves it alone.
        playsCombatSounds_ = true;
    }
}

void AudioManager::OnDestroy() {
    if (playsCombatSounds_) world().Global<CombatAudio>().playOneShot = nullptr;
}

// The pointer leads into VolumeSettings and is not valid after the map is cleared.
const AudioSetting* AudioManager::Setting(const std::string& id) const {
    auto it = VolumeSettings.find(id);
    return it == VolumeSettings.end() ? nullptr : &it->second;
}

// An unknown id is ignored; indexing the map instead would create an empty setting for it.
void AudioManager::SetVolumeIsOn(const std::string& id, bool isOn) {
    auto it = VolumeSettings.find(id);
    if (it != VolumeSettings.end()) it->second.SetIsOn(isOn);
}

bool AudioManager::GetVolumeIsOn(const std::string& id) const {
    const AudioSetting* s = Setting(id);
    return s && s->IsOn();
}

void AudioManager::SetVolumeLevel(const std::string& id, float level) {
    auto it = VolumeSettings.find(id);
    if (it != VolumeSettings.end()) it->second.SetLevel(level);
}

// Headless worlds report 0 whatever the stored setting says, so this is the level to play at and
// not a way to read back what SetVolumeLevel stored.
float AudioManager::GetVolumeLevel(const std::string& id) const {
    AudioSystem* audio = AudioSystem::Of(world());
    if (!audio || audio->headless()) return 0;
    const AudioSetting* s = Setting(id);
    return s ? s->Level() : 0;
}

// The ids can be changed by content, so the manager's values are preferred and the literals serve
// when there is no manager. OTHER uses the component's own otherSettingId.
std::string AudioComponent::SettingId() const {
    AudioManager* m = AudioManager::Singleton();
    switch (type) {
        case AudioComponentSettingType::MASTER:
            return m ? m->masterVolumeSetting.id : "MASTER";
        case AudioComponentSettingType::BGM:
            return m ? m->bgmVolumeSetting.id : "BGM";
        case AudioComponentSettingType::SFX:
            return m ? m->sfxVolumeSetting.id : "SFX";
        case AudioComponentSettingType::AMBIENT:
            return m ? m->ambientVolumeSetting.id : "AMBIENT";
        case AudioComponentSettingType::OTHER:
            break;
    }
    return otherSettingId;
}

float AudioComponent::VolumeLevel() const {
    AudioManager* m = AudioManager::Singleton();
    return m ? m->GetVolumeLevel(SettingId()) : 0;
}

void ReadAudioComponentFields(FieldReader& r, AudioComponent& c) {
    if (r.Has("settingType") && r.json()["settingType"].is_string()) {
        // The order must match AudioComponentSettingType, because the index is cast straight to
        // the enum: "SFX" is found at 2 and becomes the value 2. The loop bound has to grow with
        // the list.
        static const char* const names[] = {"MASTER", "BGM", "SFX", "AMBIENT", "OTHER"};
        std::string name = r.json()["settingType"].get<std::string>();
        bool known = false;
        for (int i = 0; i < 5; ++i) {
            if (name == names[i]) {
                c.type = static_cast<AudioComponentSettingType>(i);
                known = true;
            }
        }
        // An unknown name is reported and the component keeps the type it had.
        if (!known) r.Fail("settingType", "expected MASTER, BGM, SFX, AMBIENT or OTHER");
        std::string ignored;
        r("settingType", ignored);
    } else {
        r("settingType", c.type);
    }
    r("otherSettingId", c.otherSettingId);
}

void RegisterAudioSettingTypes(ComponentRegistry& registry) {
    RegisterAudioTypes(registry);
    // Awake copies these settings into its map, so they must be read before it runs.
    registry.Register<AudioManager>("AudioManager", [](FieldReader& r, AudioManager& m) {
        r("masterVolumeSetting", m.masterVolumeSetting)("bgmVolumeSetting", m.bgmVolumeSetting);
        r("sfxVolumeSetting", m.sfxVolumeSetting)("ambientVolumeSetting", m.ambientVolumeSetting);
        r("otherVolumeSettings", m.otherVolumeSettings);
    });
    registry.Register<AudioSourceSetter>(
        "AudioSourceSetter", [](FieldReader& r, AudioSourceSetter& s) {
            // The shared setting fields are read by the same helper for the components below, so a
            // change to their format belongs there.
            ReadAudioComponentFields(r, s);
            r("playMode", s.playMode)("playOnAwake", s.playOnAwake);
            r("randomClips", s.randomClips);
        });
    registry.Register<BackgroundMusic>("BackgroundMusic", [](FieldReader& r, BackgroundMusic& m) {
        ReadAudioComponentFields(r, m);
        r("menuScene", m.menuScene)("menuMusic", m.menuMusic)("matchMusic", m.matchMusic);
        r("fadeSeconds", m.fadeSeconds);
    });
    registry.Register<MatchSounds>("MatchSounds", [](FieldReader& r, MatchSounds& s) {
        ReadAudioComponentFields(r, s);
        r("deathClip", s.deathClip)("pickupClip", s.pickupClip)("takeDistance", s.takeDistance);
    });
    registry.Register<ButtonSound>("ButtonSound", [](FieldReader& r, ButtonSound& b) {
        ReadAudioComponentFields(r, b);
        r("clip", b.clip);
    });
    RegisterAudioWidgetTypes(registry);
}

}  // namespace arena
