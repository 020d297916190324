/*
 * Builds the two preference keys from a category's id and goes through them for each read and
 * write. The switch and the level are stored apart, and only reading the level combines them.
 */
#include "audio/audio_setting.h"

#include "platform/prefs/preference_store.h"

namespace arena {

namespace {
std::string OnKey(const std::string& id) {
    std::string key = AudioSetting::SETTING_VOLUME_ON_KEY;
    key += id;
    return key;
}
std::string LevelKey(const std::string& id) {
    std::string key = AudioSetting::SETTING_VOLUME_LEVEL_KEY;
    key += id;
    return key;
}
}  // namespace

bool AudioSetting::IsOn() const {
    return PlayerPrefs::GetInt(OnKey(id), 1) != 0;
}

void AudioSetting::SetIsOn(bool value) {
    PlayerPrefs::SetInt(OnKey(id), value ? 1 : 0);
    PlayerPrefs::Save();
}

float AudioSetting::Level() const {
    // Switching off leaves the stored level alone: with 0.4 stored, this gives 0 while off and 0.4
    // once on again.
    return IsOn() ? PlayerPrefs::GetFloat(LevelKey(id), 1) : 0;
}

void AudioSetting::SetLevel(float value) {
    PlayerPrefs::SetFloat(LevelKey(id), value);
    PlayerPrefs::Save();
}

void ReadFields(FieldReader& r, AudioSetting& setting) {
    r("id", setting.id);
    for (const auto& key : r.UnreadKeys({}))
        r.Fail(key, "unknown field");
}

}  // namespace arena
