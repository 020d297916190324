// The long-lived owner of the volume categories (master, music, effects, ambient and any the
// scene adds), and the base of the components that follow one category. One per world, kept
// across scene loads; a headless run pauses all sound and reads every level as 0. It also
// plays the combat sounds (shots, reloads, hits) at the effects level.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "audio/audio_setting.h"
#include "platform/engine/assets.h"
#include "platform/engine/game_object.h"

namespace arena {

class AudioManager : public Behaviour {
public:
    AudioSetting masterVolumeSetting{"MASTER"};
    AudioSetting bgmVolumeSetting{"BGM"};
    AudioSetting sfxVolumeSetting{"SFX"};
    AudioSetting ambientVolumeSetting{"AMBIENT"};
    std::vector<AudioSetting> otherVolumeSettings;

    // The current world's live manager, or null.
    static AudioManager* Singleton();

    // Ignored for an id that no category has.
    void SetVolumeIsOn(const std::string& id, bool isOn);
    // False for an id that no category has.
    bool GetVolumeIsOn(const std::string& id) const;
    // Ignored for an id that no category has.
    void SetVolumeLevel(const std::string& id, float level);
    // 0 in a headless run and for an id that no category has; else the level (0 while off).
    float GetVolumeLevel(const std::string& id) const;

    // Becomes the singleton and persistent, or destroys its own object when one exists.
    void Awake() override;
    void OnDestroy() override;

private:
    const AudioSetting* Setting(const std::string& id) const;

    std::map<std::string, AudioSetting> VolumeSettings;
    bool playsCombatSounds_ = false;
};

enum class AudioComponentSettingType { MASTER = 0, BGM = 1, SFX = 2, AMBIENT = 3, OTHER = 4 };

// A component that follows one category of the manager.
class AudioComponent : public Behaviour {
public:
    AudioComponentSettingType type = AudioComponentSettingType::MASTER;
    std::string otherSettingId;

    // The id of the manager's setting for the type (its default id without a manager), or
    // otherSettingId for OTHER.
    std::string SettingId() const;
    // The manager's level of SettingId; 0 without a manager.
    float VolumeLevel() const;
};

// Reads the type from "settingType" ("type" names the component in a template): a number, or
// "MASTER", "BGM", "SFX", "AMBIENT", "OTHER"; and "otherSettingId".
void ReadAudioComponentFields(FieldReader& r, AudioComponent& component);

// Registers the audio platform's types and every audio settings component.
void RegisterAudioSettingTypes(ComponentRegistry& registry);

}  // namespace arena
