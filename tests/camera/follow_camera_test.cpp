// The follow rig of the arena: it finds the local character, zooms by screen shape, stops in
// front of walls, keeps its pitch in range, and its angles and distance outlive the match.
#include <gtest/gtest.h>

#include "../network/offline_match_fixture.h"
#include "../platform/prefs/temp_dir.h"
#include "camera/follow_camera.h"
#include "input/input_manager.h"
#include "platform/prefs/preference_store.h"

namespace arena::testing {
namespace {

// The shapes are about 1.78, 1.33, 1.6 and 2.37. The first three lie close enough to an entry of
// the default settings; the last is close to none, which must give null and not the nearest entry.
TEST(ZoomByAspectRatio, PicksTheEntryWithinTwoAndAHalfPercent) {
    struct Case {
        int width, height;
        float expected;  // < 0: nothing matches
    };
    for (Case c : {Case{1920, 1080, 0.0001f}, Case{1280, 960, 5.5f}, Case{1280, 800, 1.75f},
                   Case{2560, 1080, -1}}) {
        FollowCamera rig;
        auto* match = MatchAspectRatio(rig.zoomByAspectRatioSettings,
                                       static_cast<float>(c.width) / static_cast<float>(c.height));
        if (c.expected < 0) {
            EXPECT_EQ(match, nullptr) << c.width << "x" << c.height;
        } else {
            ASSERT_NE(match, nullptr) << c.width << "x" << c.height;
            EXPECT_FLOAT_EQ(match->zoomDistance, c.expected);
        }
    }
}

class FollowCameraTest : public OfflineMatchFixture {
protected:
    FollowCameraControls& Rig(World& w) {
        return *In(w, [&] { return w.FindObjectOfType<FollowCameraControls>(); });
    }
};

TEST_F(FollowCameraTest, FollowsTheLocalCharacterInTheMiddleOfTheScreen) {
    World& w = StartOffline();
    FollowCameraControls& rig = Rig(w);
    CharacterEntity* c = LocalCharacter(w);
    Place(w, c, Vector3(5, 0, -5));
    Step(60);
    EXPECT_EQ(rig.target.get(), &c->transform());
    Vector3 look =
        In(w, [&] { return rig.transform().position() + rig.transform().forward() * 22.0f; });
    EXPECT_NEAR(look.x, 5, 0.5f);
    EXPECT_NEAR(look.z, -5, 0.5f);
    Vector3 onScreen = In(w, [&] { return rig.WorldToScreenPoint(c->transform().position()); });
    EXPECT_GT(onScreen.z, 0);
    EXPECT_NEAR(onScreen.x, 640, 40) << "the character stands in the middle of the screen";
}

TEST_F(FollowCameraTest, NoTargetLooksAtTheOriginAndAWallPullsTheCameraIn) {
    World& w = StartOffline();
    FollowCameraControls& rig = Rig(w);
    In(w, [&] {
        // Following is switched off first, or the rig could pick the local character again.
        // Without smoothing the position is exact after two frames.
        rig.followLocalCharacter = false;
        rig.target = Ref<Transform>();
        rig.dontSmoothFollow = rig.dontSmoothLookAt = true;
        rig.xRotation = 10;
        rig.yRotation = 0;
    });
    Step(2);
    Vector3 p = rig.transform().position();
    EXPECT_NEAR(glm::length(p - Vector3(0, 1, 0)), rig.zoomDistance, 0.01f);

    // Standing close to the south wall with the camera behind: the wall is in between.
    CharacterEntity* c = LocalCharacter(w);
    // With yaw 0 the camera stands towards negative z. At a distance of 22 and a pitch of 10
    // degrees it would be about 22 * cos 10 = 21.7 behind, near z = -48.7 and far beyond the wall.
    Place(w, c, Vector3(0, 0, -27));
    In(w, [&] {
        rig.target = Ref<Transform>(&c->transform());
        rig.enableWallHitSpring = true;
    });
    Step(2);
    p = rig.transform().position();
    EXPECT_GT(p.z, -29.6f) << "the camera stays on the inside of the wall";
    EXPECT_LT(glm::length(p - (c->transform().position() + Vector3(0, 1, 0))), rig.zoomDistance);
}

TEST_F(FollowCameraTest, PitchIsLimitedAndTheViewIsKeptForTheNextMatch) {
    World& w = StartOffline();
    FollowCameraControls& rig = Rig(w);
    In(w, [&] {
        rig.updateRotationX = true;
        rig.limitXRotation = true;
        rig.minXRotation = 10;
        rig.maxXRotation = 80;
        InputManager::SetUseMobileInputOnNonMobile(true);
        // Far more than the range allows, so the pitch runs into the lower limit of 10. The axes
        // are set back to 0 before the values are read, so the zoom stands still when it is
        // compared with the stored one.
        InputManager::SetAxis("Mouse Y", 100);  // a large upward swipe
        InputManager::SetAxis("Mouse ScrollWheel", 0.5f);
    });
    Step(3);
    In(w, [&] {
        InputManager::SetAxis("Mouse Y", 0);
        InputManager::SetAxis("Mouse ScrollWheel", 0);
    });
    Step(2);
    EXPECT_FLOAT_EQ(rig.xRotation, 10);
    float zoom = rig.zoomDistance;
    EXPECT_GT(zoom, 22) << "the wheel moved the camera out";
    EXPECT_LE(zoom, rig.maxZoomDistance);
    In(w, [&] {
        EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("GAMEPLAY_XRotation"), 10);
        EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("GAMEPLAY_ZoomDistance"), zoom);
    });

    // A rig that starts on the same store starts where this one stopped.
    In(w, [&] {
        // The start values differ from the saved pitch of 10 and the saved zoom above 22, so a rig
        // that ignored the store would fail the checks.
        GameObject& o = w.CreateGameObject("NextRig");
        auto& next = o.AddComponent<FollowCameraControls>();
        next.isSaveCamera = true;
        next.startXRotation = 62;
        next.startZoomDistance = 22;
    });
    Step();
    auto* next = In(w, [&] {
        // The world now holds two rigs, so the new one is picked by name. The cast below gives
        // both returns the same type, which the lambda's deduced result needs.
        for (auto* r : w.FindObjectsOfType<FollowCameraControls>())
            if (r->gameObject().name() == "NextRig") return r;
        return static_cast<FollowCameraControls*>(nullptr);
    });
    ASSERT_NE(next, nullptr);
    EXPECT_FLOAT_EQ(next->xRotation, 10);
    EXPECT_FLOAT_EQ(next->zoomDistance, zoom);
}

// The game quits and starts again on the same data folder: the rig starts where it stood.
TEST_F(FollowCameraTest, TheAnglesAndDistanceSurviveARestartOfTheGame) {
    testing_support::TempDir data;
    // One run of the game: opens the store in the shared folder, starts a match, calls during,
    // then quits. The folder outlives both runs while the world is destroyed in between, so what
    // the second run sees came through the stored data.
    auto play = [&](const std::function<void(FollowCameraControls&)>& during) {
        app::ParticipantOptions o;
        o.store = OpenPreferenceStoreIn(data.path());
        ASSERT_NE(o.store, nullptr);
        worlds.push_back(app::MakeParticipant(o));
        World& w = *worlds.back();
        In(w, [&] { ASSERT_TRUE(app::StartOfflineMatch(w, app::QuickPlay{})); });
        ASSERT_TRUE(StepUntil([&] { return LocalCharacter(w) != nullptr; }));
        Step(2);
        during(Rig(w));
        worlds.clear();  // the game quits; the store closes
    };
    float x = 0, y = 0, zoom = 0;
    play([&](FollowCameraControls& rig) {
        // The middle of an allowed range is not clamped, so the values stay distinct from the
        // limits. They are read back after three frames, so the second run is compared with what
        // the rig really held.
        rig.xRotation = rig.limitXRotation ? (rig.minXRotation + rig.maxXRotation) / 2 : 41;
        rig.yRotation = 30;
        rig.zoomDistance =
            rig.limitZoomDistance ? (rig.minZoomDistance + rig.maxZoomDistance) / 2 : 24;
        Step(3);
        x = rig.xRotation;
        y = rig.yRotation;
        zoom = rig.zoomDistance;
    });
    play([&](FollowCameraControls& rig) {
        EXPECT_FLOAT_EQ(rig.xRotation, x);
        EXPECT_FLOAT_EQ(rig.yRotation, y);
        EXPECT_FLOAT_EQ(rig.zoomDistance, zoom);
    });
}

TEST_F(FollowCameraTest, ResponsiveCameraLetterboxesToItsShape) {
    World& w = StartOffline();
    Camera* camera = In(w, [&] {
        GameObject& o = w.CreateGameObject("Letterboxed");
        auto& cam = o.AddComponent<Camera>();
        cam.pixelWidth = 1024;
        cam.pixelHeight = 768;  // 4:3
        auto& responsive = o.AddComponent<ResponsiveCamera>();
        responsive.targetWidth = 16;
        responsive.targetHeight = 9;
        return &cam;
    });
    Step();
    // The screen is 4:3 = 1.333 and the target 16:9 = 1.778, so the picture takes 1.333 / 1.778 =
    // 0.75 of the height and (1 - 0.75) / 2 = 0.125 stays free above and below.
    EXPECT_FLOAT_EQ(camera->rect.height, 0.75f);
    EXPECT_FLOAT_EQ(camera->rect.y, 0.125f);
    EXPECT_FLOAT_EQ(camera->rect.width, 1);
}

}  // namespace
}  // namespace arena::testing
