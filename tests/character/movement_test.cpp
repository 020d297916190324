// The owner's input and movement: simulated controls as the character reads them, speed, jumps,
// dashes, ground contact, facing, animation parameters, and other participants' copies
// following the transform sync.
#include <gtest/gtest.h>

#include <cmath>

#include "character/character_camera.h"
#include "character/input_focus.h"
#include "movement_fixture.h"
#include "platform/input/input_source.h"

namespace arena::testing {
namespace {

// Drives a character through input, physics and animation and checks each stage on its way. Tests
// push simulated controls or feed a queued input source, advance with Frames, and then read the
// intent, the dash state, the rigid body or the animator. A control set before a frame is seen in
// that frame, but a jump is performed one physics step later, so the frame counts are part of what
// is tested. Jumps and dashes need ground contact, which Ready waits for. The last test lets a
// second participant join and watches the host's copy of the character that participant owns.
class MovementTest : public MovementFixture {};

// ---- simulated buttons, as the character sees them ---------------------------------------------

TEST_F(MovementTest, AJumpPressIsSeenOneFrameLaterAndPerformedAtTheNextPhysicsStep) {
    World& w = StartOffline();
    UseSimulatedControls(w);
    CharacterEntity* c = Ready(w);
    float startY = c->transform().position().y;

    Press(w, "Jump");  // recorded in the frame that just ran
    EXPECT_FALSE(c->intent.inputJump);
    Frames(1);  // "down" in this frame: requested, not yet performed
    EXPECT_TRUE(c->intent.inputJump);
    // The request is recorded but the body has not moved yet; both halves are checked, so a jump
    // performed too early fails here.
    EXPECT_NEAR(Velocity(w, c).y, 0, 0.2f);
    Frames(1);  // the physics step performs it
    EXPECT_FALSE(c->intent.inputJump);
    EXPECT_GT(Velocity(w, c).y, 5.0f);
    EXPECT_FALSE(c->isGround);

    // Held all the way down and after landing: one press is one jump.
    ASSERT_TRUE(StepUntil([&] { return c->isGround; }, 200));
    // The button is still down. If holding it asked for another jump, the character would leave
    // the floor within these frames.
    Frames(20);
    EXPECT_FALSE(c->intent.inputJump);
    EXPECT_NEAR(c->transform().position().y, startY, 0.05f);
    // Let go and press again: a second jump.
    Release(w, "Jump");
    // One frame with the button up separates the two presses; the next press then counts as a new
    // one.
    Frames(1);
    Press(w, "Jump");
    // One frame to see the press and one to perform the jump.
    Frames(2);
    EXPECT_GT(Velocity(w, c).y, 5.0f);
}

TEST_F(MovementTest, ADashStartsOncePerPressAlsoWhenReleasedWithinTheSameFrame) {
    struct Case {
        const char* name;
        bool releaseAtOnce;
    };
    for (const Case& k : {Case{"held", false}, Case{"pressed and released in one frame", true}}) {
        SCOPED_TRACE(k.name);
        // A fresh world for each case, so that neither a held button nor a running dash carries
        // over. The controls and the character belong to the world and are set up again below.
        worlds.clear();
        World& w = StartOffline();
        UseSimulatedControls(w);
        CharacterEntity* c = Ready(w);
        // Has to be shorter than the thirty frames below, or the dash would still be running when
        // its end is checked.
        c->dashDuration = 0.3f;
        Axes(w, Vector2(1, 0));
        Press(w, "Dash");
        // The press and its release arrive before any frame has run. The press must still be seen
        // in the next frame and not be cancelled out.
        if (k.releaseAtOnce) Release(w, "Dash");
        Frames(1);
        EXPECT_TRUE(c->dash.isDashing);
        EXPECT_FLOAT_EQ(c->dash.dashInputMove.x, 1);
        Frames(30);  // past the dash; the button is still held (or long released)
        EXPECT_FALSE(c->dash.isDashing) << "no second dash from the same press";
        Release(w, "Dash");
        Frames(1);
        Press(w, "Dash");
        Frames(1);
        EXPECT_TRUE(c->dash.isDashing) << "a new press dashes again";
    }
}

TEST_F(MovementTest, DashInTheAirDoesNothingAndAPendingJumpSurvivesAFocusedTextField) {
    World& w = StartOffline();
    UseSimulatedControls(w);
    CharacterEntity* c = Ready(w);
    Press(w, "Jump");
    Frames(2);
    ASSERT_FALSE(c->isGround);
    // Kept to show that a refused dash leaves the time of the last one alone, in addition to not
    // starting.
    float dashingTime = c->dash.dashingTime;
    Release(w, "Jump");
    Press(w, "Dash");
    Frames(1);
    EXPECT_FALSE(c->dash.isDashing);
    EXPECT_EQ(c->dash.dashingTime, dashingTime);
    Release(w, "Dash");
    ASSERT_TRUE(StepUntil([&] { return c->isGround; }, 200));
    Frames(10);

    // Typing: every input reads zero, the character stops reading; a jump asked for in the
    // frame before still happens.
    Axes(w, Vector2(1, 0), Vector2(0, 1));
    Press(w, "Jump");
    Frames(1);
    ASSERT_TRUE(c->intent.inputJump);
    // Focus is taken exactly between the request and the physics step that performs it. A frame
    // earlier the jump would not be asked for, a frame later it would already be done.
    In(w, [&] { w.Global<InputFocus>().textFieldFocused = true; });
    Press(w, "Dash");
    Frames(1);
    // The stick is still pushed and Dash has just been pressed, so these zeros come from the focus
    // and not from idle controls.
    EXPECT_EQ(c->intent.inputMove, Vector2(0));
    EXPECT_EQ(c->intent.inputDirection, Vector2(0));
    EXPECT_FALSE(c->intent.inputAttack);
    EXPECT_FALSE(c->dash.isDashing);
    EXPECT_GT(Velocity(w, c).y, 5.0f) << "the pending jump was performed";
    In(w, [&] { w.Global<InputFocus>().textFieldFocused = false; });
}

// ---- speed, jump height, dash ------------------------------------------------------------------

TEST_F(MovementTest, MoveSpeedFollowsTheTotalAndTheInputLength) {
    World& w = StartOffline();
    UseSimulatedControls(w);
    CharacterEntity* c = Ready(w);
    struct Case {
        Vector2 input;
        int addMoveSpeed;
        float fraction;  // of the full speed
    };
    // The length of the input scales the speed up to 1: (0.5, 0) walks at half speed, while (1, 1)
    // with its length of 1.41 is cut back to 1 and is no faster than a straight push.
    const Case cases[] = {
        {{1, 0}, 0, 1},       {{0, -1}, 0, 1},  {{1, 1}, 0, 1},  // a diagonal is normalised
        {{0.5f, 0}, 0, 0.5f}, {{-1, 0}, 20, 1}, {{0, 1}, -10, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "input " << k.input.x << "," << k.input.y
                                          << " addMoveSpeed " << k.addMoveSpeed);
        In(w, [&] {
            CharacterStats stats;
            stats.addMoveSpeed = k.addMoveSpeed;
            c->set_addStats(stats);
        });
        // Each case starts at the same open spot, so the walks do not add up and end at a wall.
        Place(w, c, kCorner + Vector3(-10, 0, 10));
        Axes(w, k.input);
        // Gives the body time to settle at its steady speed before it is measured.
        Frames(30);
        float expected =
            In(w, [&] { return static_cast<float>(c->TotalMoveSpeed()); }) * 0.1f * k.fraction;
        EXPECT_NEAR(Horizontal(Velocity(w, c)), expected, 0.05f * expected + 0.02f);
        // The character's own measured velocity has to agree with that of the rigid body, since
        // the animation goes by what was measured.
        EXPECT_NEAR(Horizontal(c->currentVelocity), expected, 0.05f * expected + 0.02f);
        Vector3 v = Velocity(w, c);
        Vector2 direction = Math::Normalized(k.input);
        EXPECT_NEAR(v.x / Horizontal(v), direction.x, 0.01f);
        EXPECT_NEAR(v.z / Horizontal(v), direction.y, 0.01f);
        Axes(w, Vector2(0));
    }
}

TEST_F(MovementTest, AJumpRisesToTheJumpHeight) {
    World& w = StartOffline();
    UseSimulatedControls(w);
    CharacterEntity* c = Ready(w);
    for (float height : {1.0f, 2.0f, 3.5f}) {
        SCOPED_TRACE(height);
        c->jumpHeight = height;
        In(w, [&] {
            // From v * v = 2 * g * h: with a gravity of 9.81, a height of 2 needs about 6.26 units
            // per second.
            EXPECT_NEAR(c->CalculateJumpVerticalSpeed(),
                        std::sqrt(2 * height * -Physics::gravity().y), 1e-4f);
        });
        float ground = c->transform().position().y;
        float top = ground;
        Press(w, "Jump");
        Frames(2);
        Release(w, "Jump");
        // Ground contact ends the loop only from the seventh check on, so a contact still reported
        // at take-off is not taken for the landing. The limit of 150 frames ends the loop if the
        // character does not come down.
        for (int i = 0; i < 150 && !(c->isGround && i > 5); ++i) {
            Frames(1);
            top = std::max(top, c->transform().position().y);
        }
        // The height is sampled once a frame, so the true peak may lie between two samples; the
        // tolerance covers that.
        EXPECT_NEAR(top - ground, height, 0.1f);
        Frames(10);
    }
}

TEST_F(MovementTest, ADashKeepsItsDirectionAndSpeedForItsDuration) {
    World& w = StartOffline();
    UseSimulatedControls(w);
    // Starts at x = 5, which leaves 24.5 units before the wall at 29.5 for the dash along +x.
    CharacterEntity* c = Ready(w, kCorner + Vector3(-15, 0, 0));
    c->dashDuration = 0.5f;
    Axes(w, Vector2(1, 0));
    Press(w, "Dash");
    Frames(1);
    ASSERT_TRUE(c->dash.isDashing);
    // The moment the dash began, on the unscaled clock that is read again after its end.
    float started = c->dash.dashingTime;
    Axes(w, Vector2(0, 1));  // turning the stick does not turn the dash
    Frames(10);
    float dashSpeed = Speed(w, c) * c->dashMoveSpeedMultiplier;
    EXPECT_NEAR(Velocity(w, c).x, dashSpeed, 0.05f * dashSpeed);
    EXPECT_NEAR(Velocity(w, c).z, 0, 0.05f);
    EXPECT_NEAR(In(w, [&] { return c->transform().eulerAngles().y; }), 90, 0.5f);
    // One frame started the dash and ten have passed since. The limit of 100 keeps a dash without
    // an end from hanging the test.
    int frames = 11;
    while (c->dash.isDashing && frames < 100) {
        Frames(1);
        ++frames;
    }
    // It ends in the first frame in which more than the duration has passed.
    float lasted = In(w, [] { return Time::unscaledTime(); }) - started;
    EXPECT_GT(lasted, 0.5f);
    // The end is only noticed on a frame, so the dash may run up to one step over its duration;
    // the small rest allows for float error.
    EXPECT_LE(lasted, 0.5f + kStep + 1e-4f);
    Frames(10);
    // The stick still points along +z, so once the dash is over normal walking takes up that
    // direction.
    EXPECT_NEAR(Velocity(w, c).z, Speed(w, c), 0.05f * Speed(w, c));
}

TEST_F(MovementTest, MoveWithAZeroDirectionLeavesTheVelocityAlone) {
    World& w = StartOffline();
    CharacterEntity* c = Ready(w);
    In(w, [&] {
        c->TempRigidbody()->SetVelocity(Vector3(2, 0, 1));
        // A zero direction must not be read as a wish for zero speed, which would brake the body,
        // for instance while it is falling or being pushed.
        c->Move(Vector3(0));
        EXPECT_EQ(c->TempRigidbody()->velocity(), Vector3(2, 0, 1));
        // A long direction is normalised; the change is clamped to the speed per axis.
        c->TempRigidbody()->SetVelocity(Vector3(0));
        c->Move(Vector3(30, 0, 40));
    });
    Frames(1);
    // A move is applied at once (not spread over the step); friction takes a little of it.
    Vector3 v = Velocity(w, c);
    float speed = Speed(w, c);
    // (30, 0, 40) has a length of 50, so the direction is (0.6, 0, 0.8) and the parts of the speed
    // follow from it.
    EXPECT_NEAR(v.x, 0.6f * speed, 0.05f * speed);
    EXPECT_NEAR(v.z, 0.8f * speed, 0.05f * speed);
}

// ---- ground contact ----------------------------------------------------------------------------

TEST_F(MovementTest, ACharacterThatNeverTouchedTheGroundCannotJumpOrDash) {
    World& w = StartOffline();
    UseSimulatedControls(w);
    CharacterEntity* c = LocalCharacter(w);
    // As created: in the air, no contact yet.
    Place(w, c, kCorner + Vector3(0, 6, 0));
    // Cleared by hand, so that a contact made before the character was lifted to 6 units cannot
    // count.
    c->isGround = false;
    Frames(1);
    Press(w, "Jump");
    Press(w, "Dash");
    Frames(2);
    // The press is dropped, not saved up: a request kept here would turn into a jump on landing.
    EXPECT_FALSE(c->intent.inputJump);
    EXPECT_FALSE(c->dash.isDashing);
    EXPECT_LT(Velocity(w, c).y, 0) << "falling";
    // Both buttons go up during the fall, so the press after landing is a new one.
    Release(w, "Jump");
    Release(w, "Dash");
    // The floor pushes back up: grounded, and the jump works.
    ASSERT_TRUE(StepUntil([&] { return c->isGround; }, 200));
    Press(w, "Jump");
    Frames(2);
    EXPECT_GT(Velocity(w, c).y, 5.0f);
}

// ---- facing ------------------------------------------------------------------------------------

class FixedCamera : public CharacterCamera {
public:
    // World x and z become screen x and y at a fixed depth of 10, so that screen directions can be
    // worked out by hand and do not depend on a real projection.
    Vector3 WorldToScreenPoint(Vector3 p) const override { return Vector3(p.x, p.z, 10); }
};

TEST_F(MovementTest, FacingIsRelativeToTheCameraInWholeDegrees) {
    World& w = StartOffline();
    CharacterEntity* c = Ready(w);
    GameObject* cameraObject = In(w, [&] { return &w.CreateGameObject("Camera"); });
    c->targetCamera = In(w, [&] { return &cameraObject->AddComponent<FixedCamera>(); });
    // Sine comes first because yaw is measured from straight up, clockwise: along(90) is (1, 0),
    // which is the +x side.
    auto along = [](float degrees) {
        return Vector2(std::sin(degrees * Math::Deg2Rad), std::cos(degrees * Math::Deg2Rad));
    };
    struct Case {
        float cameraYaw;
        Vector2 direction;
        float expectedYaw;  // as the transform reports it, in [0, 360)
    };
    const Case cases[] = {
        {90, {0, 1}, 90},         // straight up the screen, camera turned 90
        {0, along(359.7f), 359},  // truncated, not rounded
        {41, along(359.9f), 40},  // 400.9 -> 400, wrapped by the engine
        {0, {1, 0}, 90},         {0, {0, -1}, 180},
        {0, {-1, 0}, 270},       {30, {0.3f, 0.2f}, 86},  // atan2(0.3, 0.2) = 56.3
    };
    // The direction's angle is added to the camera's yaw and cut to whole degrees: 30 + 56.3 =
    // 86.3 gives 86.
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "camera " << k.cameraYaw << " expected " << k.expectedYaw);
        float yaw = In(w, [&] {
            cameraObject->transform().SetRotation(Math::Euler(0, k.cameraYaw, 0));
            c->Rotate(k.direction);
            return c->transform().eulerAngles().y;
        });
        EXPECT_NEAR(yaw, k.expectedYaw, 0.01f);
    }
    // No direction: the facing stays.
    In(w, [&] {
        c->Rotate(Vector2(0));
        // 86 is the yaw left by the last case of the table, so a case added after it changes this
        // number.
        EXPECT_NEAR(c->transform().eulerAngles().y, 86, 0.01f);
    });
    c->targetCamera.reset();
}

TEST_F(MovementTest, OnADesktopTheKeysMoveThePointerAimsAndTheButtonFiresOffTheWidgets) {
    World& w = StartOffline();
    auto owned = std::make_unique<QueuedInputSource>();
    // The input system takes ownership of the source in the next line. The raw pointer is kept to
    // feed it and is valid as long as the system holds the source.
    QueuedInputSource* keys = owned.get();
    In(w, [&] { w.GetSystem<InputDevices>()->SetSource(std::move(owned)); });
    CharacterEntity* c = Ready(w);
    GameObject* cameraObject = In(w, [&] { return &w.CreateGameObject("Camera"); });
    c->targetCamera = In(w, [&] { return &cameraObject->AddComponent<FixedCamera>(); });
    // The camera puts the character at (20, -22) on the screen, 10 deep.
    keys->MoveMouse(Vector2(20, -12), Vector2(0));
    Frames(2);
    EXPECT_FALSE(c->intent.isMobileInput);
    // Character and pointer differ by 0 across, 10 up and 10 in depth. The length is sqrt(200), so
    // the upward part is 10 / 14.14 = 0.707.
    EXPECT_NEAR(c->intent.inputDirection.x, 0, 1e-4f);
    EXPECT_NEAR(c->intent.inputDirection.y, std::sqrt(0.5f),
                1e-4f);  // the depth is part of the norm
    EXPECT_NEAR(In(w, [&] { return c->transform().eulerAngles().y; }), 0, 0.5f);
    keys->MoveMouse(Vector2(30, -22), Vector2(10, -10));
    Frames(2);
    // The pointer is now ten units to the right of the character, level with it, which is yaw 90.
    EXPECT_NEAR(In(w, [&] { return c->transform().eulerAngles().y; }), 90, 0.5f);

    keys->PressKey(KeyCode::Mouse0, Vector2(30, -22));
    Frames(1);
    EXPECT_TRUE(c->intent.inputAttack);
    // The mouse button stays down; only the flag changes, so the attack must stop because of the
    // widget.
    In(w, [&] { w.Global<InputFocus>().pointerOverUI = true; });
    Frames(1);
    EXPECT_FALSE(c->intent.inputAttack) << "a click on a widget is no attack";
    In(w, [&] { w.Global<InputFocus>().pointerOverUI = false; });
    keys->ReleaseKey(KeyCode::Mouse0, Vector2(30, -22));

    // Keys are smoothed: the axis ramps up.
    keys->PressKey(KeyCode::D);
    Frames(1);
    // One frame after the key goes down the axis has left zero but is not yet half way. An
    // unsmoothed key would already read 1.
    EXPECT_GT(c->intent.inputMove.x, 0);
    EXPECT_LT(c->intent.inputMove.x, 0.5f);
    Frames(30);
    EXPECT_FLOAT_EQ(c->intent.inputMove.x, 1);
    keys->ReleaseKey(KeyCode::D);
    // The axis needs time to fall back to zero. The position read next is used to place the
    // pointer, so the character must have come to rest.
    Frames(30);
    // A dash on a desktop goes where the character faces, whatever the keys say.
    Vector3 at = c->transform().position();
    keys->MoveMouse(Vector2(at.x, at.z - 10), Vector2(0));  // straight down the screen
    Frames(2);
    keys->PressKey(KeyCode::LeftShift);
    Frames(1);
    ASSERT_TRUE(c->dash.isDashing);
    EXPECT_NEAR(c->dash.dashInputMove.x, 0, 1e-3f);
    // Facing yaw 180 is the direction (0, -1). With the keys released, a dash that went by them
    // would have no direction to take.
    EXPECT_NEAR(c->dash.dashInputMove.y, -1, 1e-3f);
    c->targetCamera.reset();
}

TEST_F(MovementTest, WalkingWithoutAimFacesTheWayOfWalking) {
    World& w = StartOffline();
    UseSimulatedControls(w);
    CharacterEntity* c = Ready(w);
    Axes(w, Vector2(-1, 0));
    Frames(3);
    // No aim is given, so the yaw comes from the walk: -x is 270 degrees.
    EXPECT_NEAR(In(w, [&] { return c->transform().eulerAngles().y; }), 270, 0.5f);
    EXPECT_FALSE(c->intent.inputAttack);
    // Aiming (on-screen: the aim stick) turns towards the aim and attacks.
    Axes(w, Vector2(-1, 0), Vector2(0, -1));
    Frames(2);
    // The character still walks along -x, so a yaw of 180 can only come from the aim.
    EXPECT_NEAR(In(w, [&] { return c->transform().eulerAngles().y; }), 180, 0.5f);
    EXPECT_TRUE(c->intent.inputAttack);
}

// ---- animation ---------------------------------------------------------------------------------

TEST_F(MovementTest, AnimationParametersFollowTheMeasuredMotion) {
    World& w = StartOffline();
    UseSimulatedControls(w);
    CharacterEntity* c = Ready(w);
    CharacterAnimator* animator = In(w, [&] {
        CharacterModel* model = c->GetCharacterModel();
        // The model can be missing, and the null that then comes back is caught by the assertion
        // below before anything uses it.
        return model ? model->TempAnimator() : nullptr;
    });
    ASSERT_NE(animator, nullptr) << "the body model carries an animator";
    EXPECT_TRUE(animator->GetBool("IsIdle"));
    EXPECT_TRUE(animator->GetBool("IsGround"));
    EXPECT_NEAR(animator->GetFloat("MoveSpeed"), 0, 0.05f);
    EXPECT_EQ(animator->GetInteger("WeaponAnimId"),
              In(w, [&] { return c->GetWeaponData()->weaponAnimId; }));

    Axes(w, Vector2(0, 1));
    Frames(20);
    // The parameter is in the same unit as the walking speed, not a fraction of it.
    EXPECT_NEAR(animator->GetFloat("MoveSpeed"), Speed(w, c), 0.1f);
    EXPECT_FALSE(animator->GetBool("IsDead"));
    Axes(w, Vector2(0));
    Press(w, "Jump");
    // Two frames go into the press and the take-off; the others let the rise show up in the
    // measured speed.
    Frames(6);
    EXPECT_GT(animator->GetFloat("JumpSpeed"), 0.5f);
    EXPECT_FALSE(animator->GetBool("IsGround")) << "measured vertical speed, not the contacts";
    EXPECT_FALSE(animator->GetBool("IsIdle"));
    Release(w, "Jump");
    ASSERT_TRUE(StepUntil([&] { return c->isGround; }, 200));
    Frames(20);

    In(w, [&] { c->SetHp(0); });
    Frames(1);
    EXPECT_TRUE(animator->GetBool("IsDead"));
    EXPECT_TRUE(animator->GetBool("IsGround"));
    // The character lies still on the ground, yet it is not idle: death takes precedence over the
    // idle state.
    EXPECT_FALSE(animator->GetBool("IsIdle"));
    EXPECT_EQ(animator->GetFloat("MoveSpeed"), 0);
}

// ---- weapon keys and reloading -----------------------------------------------------------------

TEST_F(MovementTest, WeaponKeysSelectFilledSlotsAndTheNextKeyWrapsAround) {
    World& w = StartOffline();
    UseSimulatedControls(w);
    CharacterEntity* c = Ready(w);
    In(w, [&] {
        // The slot does not follow from the place in the list: the knife is third but goes to slot
        // 3, which leaves slot 2 empty for the checks below.
        c->set_selectWeapons(MakeItemIdList({ItemId("pistol"), ItemId("rifle"), ItemId("knife")}));
    });
    Frames(1);
    ASSERT_EQ(c->selectWeaponIndex(), 0);
    // The frame after the release matters when the same button is tapped twice in a row, as
    // NextWeapon is: without it the second press might not count as new.
    auto tap = [&](const std::string& button) {
        Press(w, button);
        Frames(1);
        Release(w, button);
        Frames(1);
    };
    // The buttons count from 1 and the slots from 0, so this one selects slot 1.
    tap("Weapon2");
    EXPECT_EQ(c->selectWeaponIndex(), 1);
    tap("Weapon3");  // slot 2 is empty
    EXPECT_EQ(c->selectWeaponIndex(), 1);
    tap("NextWeapon");
    // From slot 1 the next key skips the empty slot 2. The tap after this one goes past the last
    // slot and back to 0, and the previous key wraps the other way.
    EXPECT_EQ(c->selectWeaponIndex(), 3);
    tap("NextWeapon");
    EXPECT_EQ(c->selectWeaponIndex(), 0);
    tap("PreviousWeapon");
    EXPECT_EQ(c->selectWeaponIndex(), 3);
}

TEST_F(MovementTest, AnEmptyMagazineReloadsByItselfWhenTheMapSaysSo) {
    for (bool autoReload : {true, false}) {
        SCOPED_TRACE(autoReload);
        worlds.clear();
        World& w = StartOffline();
        UseSimulatedControls(w);
        CharacterEntity* c = Ready(w);
        Gameplay(w).autoReload = autoReload;
        In(w, [&] {
            c->set_selectWeapons(MakeItemIdList({ItemId("pistol")}));
            EquippedWeapon slot = c->equippedWeapons[0];
            slot.currentAmmo = 0;
            c->equippedWeapons[0] = slot;
        });
        Frames(3);
        EXPECT_EQ(c->reload.isReloading, autoReload);
        // A reload by the button shows that the pistol was able to reload all along, and that only
        // the setting held it back.
        if (!autoReload) {
            Press(w, "Reload");
            Frames(2);
            EXPECT_TRUE(c->reload.isReloading) << "the reload button";
        }
    }
}

// ---- other participants' copies ----------------------------------------------------------------

TEST_F(MovementTest, OtherParticipantsCopiesFollowTheSyncAndMeasureItsVelocity) {
    Join("host");
    Join("alice");
    StartOnlineMatch("death_match", 0, 300, 0);
    // Gives both participants the same physics step, so that one frame means the same amount of
    // movement on either side.
    for (auto& w : worlds)
        w->time().fixedDeltaTime = kStep;
    World& host = *worlds[0];
    World& alice = *worlds[1];
    ClearItems(host);
    UseSimulatedControls(alice);
    UseSimulatedControls(host);
    CharacterEntity* mine = LocalCharacter(alice);
    CharacterEntity* copy = CopyOf(host, mine->viewId());
    ASSERT_NE(copy, nullptr);
    Place(alice, mine, kCorner + Vector3(-15, 0, 5));
    // Time for the new position to reach the host and for its copy to catch up.
    Frames(40);
    // The copy is kinematic because the sync moves it. If physics drove it too, the two would pull
    // against each other; the owner's body stays under physics.
    EXPECT_TRUE(In(host, [&] { return copy->TempRigidbody()->isKinematic(); }));
    EXPECT_FALSE(In(alice, [&] { return mine->TempRigidbody()->isKinematic(); }));
    EXPECT_NEAR(Math::Distance(copy->transform().position(), mine->transform().position()), 0,
                0.05f);

    // Alice walks along +x; the host's own controls push the other way and move only the host.
    Axes(alice, Vector2(1, 0));
    Axes(host, Vector2(-1, 0));
    Frames(60);
    float speed = Speed(alice, mine);
    // The copy's speed is measured from the positions it is moved through, which is less even than
    // the owner's own motion, hence the wide tolerance.
    EXPECT_NEAR(copy->currentVelocity.x, speed, 0.15f * speed);
    EXPECT_NEAR(copy->currentVelocity.z, 0, 0.1f);
    // The allowed lag is the distance walked in 0.3 seconds, so 0.9 units at a speed of 3.
    EXPECT_LT(Math::Distance(copy->transform().position(), mine->transform().position()),
              speed * 0.3f)
        << "a little behind the owner";
    EXPECT_EQ(copy->intent.inputMove, Vector2(0)) << "the master's copy reads no input";
    CharacterAnimator* animator = In(host, [&] {
        CharacterModel* model = copy->GetCharacterModel();
        return model ? model->TempAnimator() : nullptr;
    });
    ASSERT_NE(animator, nullptr);
    EXPECT_NEAR(animator->GetFloat("MoveSpeed"), speed, 0.15f * speed);

    Axes(alice, Vector2(0));
    Frames(60);
    // Once the owner stands still, the copy has to close the remaining gap and come to rest as
    // well, without drifting on at its last speed.
    EXPECT_NEAR(Horizontal(copy->currentVelocity), 0, 0.05f);
    EXPECT_NEAR(Math::Distance(copy->transform().position(), mine->transform().position()), 0,
                0.05f);
}

}  // namespace
}  // namespace arena::testing
