// The audio slider and toggle on real widgets, operated with the mouse through the UI's events.
#include "audio/audio_manager_fixture.h"
#include "audio/audio_slider.h"
#include "audio/audio_toggle.h"
#include "audio/button_sound.h"
#include "platform/input/input_devices.h"
#include "platform/input/input_source.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/widget_builder.h"

namespace arena::test {
namespace {

// Adds a canvas, two real widgets and a scripted mouse to the audio world. The widget pointers
// belong to the world made in SetUp, so a test here that called RemakeWorld would be left with
// dangling pointers.
class AudioWidgetsTest : public AudioManagerTest {
protected:
    void SetUp() override {
        AudioManagerTest::SetUp();
        auto source = std::make_unique<QueuedInputSource>();
        // The raw pointer is taken before ownership moves into the input devices, since source is
        // null after the move. It lets Mouse keep queueing events.
        input = source.get();
        InstallInputDevices(*world, std::move(source), InputMap{});
        ui = &InstallUI(*world);
        Canvas& canvas = ui::CreateCanvas(*world, "Options");
        // A 400-wide effects slider in the middle of the screen, a toggle below it.
        RectTransform& bar = ui::CreateRect(*world, "Effects", canvas.transform(),
                                            Vector2(0.5f, 0.5f), Vector2(400, 40));
        ui::AddImage(bar, Color(0.3f, 0.3f, 0.3f, 1));
        slider = &bar.gameObject().AddComponent<Slider>();
        // The Slider is added first. Nothing here links the two, yet the first test expects
        // AudioSlider to have found the Slider on its own object.
        audioSlider = &bar.gameObject().AddComponent<AudioSlider>();
        audioSlider->type = AudioComponentSettingType::SFX;
        RectTransform& box = ui::CreateRect(*world, "EffectsOn", canvas.transform(),
                                            Vector2(0.5f, 0.5f), Vector2(40, 40), Vector2(0, -100));
        ui::AddImage(box, Color(1));
        toggle = &box.gameObject().AddComponent<Toggle>();
        audioToggle = &box.gameObject().AddComponent<AudioToggle>();
        audioToggle->type = AudioComponentSettingType::SFX;
        // One frame runs after the types are set, so the tests begin with widgets that already
        // show their category.
        world->Step(1.0f / 60);
    }

    Vector2 CenterOf(Component& c) {
        // Layout is run here so that the rectangle is current even for a widget created since the
        // last frame, such as the button in the last test.
        ui->Layout();
        return c.GetComponent<RectTransform>()->rect().center();
    }
    // Each call ends with one frame, so a press and a release made in separate calls reach the UI
    // in separate frames, as a real click would.
    void Mouse(Vector2 p, bool press, bool release) {
        // The movement is computed before mouse is overwritten. Going from 200 left of the centre
        // to 100 left of it gives a delta of (100, 0).
        input->MoveMouse(p, p - mouse);
        mouse = p;
        if (press) input->PressKey(KeyCode::Mouse0, p);
        if (release) input->ReleaseKey(KeyCode::Mouse0, p);
        world->Step(1.0f / 60);
    }

    QueuedInputSource* input = nullptr;
    UISystem* ui = nullptr;
    Slider* slider = nullptr;
    AudioSlider* audioSlider = nullptr;
    Toggle* toggle = nullptr;
    AudioToggle* audioToggle = nullptr;
    Vector2 mouse{0};
};

TEST_F(AudioWidgetsTest, DraggingTheSliderSetsTheLevelAndTheToggleTheSwitch) {
    EXPECT_EQ(audioSlider->slider.get(), slider);
    EXPECT_EQ(slider->maxValue, 1);
    EXPECT_FLOAT_EQ(slider->value(), 1);  // fresh device: full level
    EXPECT_TRUE(toggle->isOn);

    Vector2 c = CenterOf(*slider);
    // The bar is 400 wide, so 200 left of the centre is its left end, value 0. Dragging to 100
    // left of the centre covers 100 of 400, which is 0.25.
    Mouse(c + Vector2(-200, 0), true, false);
    Mouse(c + Vector2(-100, 0), false, false);
    Mouse(c + Vector2(-100, 0), false, true);  // a quarter along
    EXPECT_NEAR(store->GetFloat("SETTING_VOLUME_LEVEL_SFX", -1), 0.25f, 0.01f);
    EXPECT_NEAR(manager->GetVolumeLevel("SFX"), 0.25f, 0.01f);

    Vector2 t = CenterOf(*toggle);
    Mouse(t, true, false);
    Mouse(t, false, true);
    EXPECT_FALSE(toggle->isOn);
    EXPECT_EQ(store->GetInt("SETTING_VOLUME_ON_SFX", -1), 0);

    // Shown again while off: 0, and the stored level stays for when it is switched back on.
    slider->gameObject().SetActive(false);
    slider->gameObject().SetActive(true);
    EXPECT_EQ(slider->value(), 0);
    // Showing 0 must not be written back the way a drag is, or the store would now hold 0 and the
    // level could not return.
    EXPECT_NEAR(store->GetFloat("SETTING_VOLUME_LEVEL_SFX", -1), 0.25f, 0.01f);
    // The toggle has not moved, so the centre found earlier still serves. This second click
    // switches the effects on again.
    Mouse(t, true, false);
    Mouse(t, false, true);
    EXPECT_NEAR(manager->GetVolumeLevel("SFX"), 0.25f, 0.01f);
}

TEST_F(AudioWidgetsTest, WidgetsShowTheStoredSettingsWhenEnabled) {
    manager->SetVolumeLevel("SFX", 0.6f);
    manager->SetVolumeIsOn("SFX", false);
    // The settings were changed through the manager and not through the widgets; disabling and
    // enabling a widget makes it read them again.
    toggle->gameObject().SetActive(false);
    toggle->gameObject().SetActive(true);
    EXPECT_FALSE(toggle->isOn);
    // Effects must be on before the slider is enabled again, because it would show 0 otherwise.
    manager->SetVolumeIsOn("SFX", true);
    slider->gameObject().SetActive(false);
    slider->gameObject().SetActive(true);
    EXPECT_FLOAT_EQ(slider->value(), 0.6f);
    // After the next step slider and audioSlider point to a destroyed object and must not be used.
    world->Destroy(&audioSlider->gameObject());  // the listener goes with it
    world->Step(1.0f / 60);
}

TEST_F(AudioWidgetsTest, ButtonsAndTogglesClickAtTheEffectsLevel) {
    Canvas& canvas = *world->FindObjectOfType<Canvas>();
    Button& button = ui::CreateButton(*world, "Play", canvas.transform(), Vector2(0.5f, 0.5f),
                                      Vector2(200, 60), Vector2(0, 150), "Play");
    auto& click = button.gameObject().AddComponent<ButtonSound>();
    click.clip = Clip("ui_click");
    auto& toggleClick = toggle->gameObject().AddComponent<ButtonSound>();
    toggleClick.clip = Clip("ui_click");
    manager->SetVolumeLevel("SFX", 0.4f);
    // Each call takes a new snapshot of the clicks sounding at that moment, so a click that has
    // ended no longer counts.
    auto clicks = [&] {
        std::vector<AudioSystem::VoiceInfo> out;
        for (const auto& v : audio->Voices())
            if (v.clip == Clip("ui_click")) out.push_back(v);
        return out;
    };
    Vector2 b = CenterOf(button);
    Mouse(b, true, false);
    EXPECT_TRUE(clicks().empty());  // a click is a press and a release on the button
    Mouse(b, false, true);
    ASSERT_EQ(clicks().size(), 1u);
    EXPECT_NEAR(clicks()[0].gain, 0.4f, 1e-4f);
    EXPECT_EQ(clicks()[0].pan, 0);
    Vector2 t = CenterOf(*toggle);
    Mouse(t, true, false);
    EXPECT_TRUE(clicks().empty());  // the button's click was short
    Mouse(t, false, true);
    // The button's click had already ended, so this one is the toggle's own. The same click also
    // switches the effects off, and only the voice is counted here, not its gain.
    EXPECT_EQ(clicks().size(), 1u);
}

}  // namespace
}  // namespace arena::test
