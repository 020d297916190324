// Movement, input and animation of CharacterEntity. The owner's copy reads input each frame and
// moves its rigid body each physics step; every copy measures its velocity and animates from it.
// Other participants' copies are placed by the network object's transform sync and only follow.
#include <cmath>

#include "character/character_animator.h"
#include "character/character_camera.h"
#include "character/character_entity.h"
#include "character/character_model.h"
#include "character/input_focus.h"
#include "input/input_manager.h"
#include "platform/input/input_devices.h"
#include "platform/net/network_transform.h"
#include "platform/physics/physics.h"
#include "world/gameplay_manager.h"

namespace arena {

namespace {
bool IsZero(Vector2 v) {
    return v.x == 0 && v.y == 0;
}
bool IsZero(Vector3 v) {
    return v.x == 0 && v.y == 0 && v.z == 0;
}
}  // namespace

Rigidbody* CharacterEntity::TempRigidbody() const {
    if (!tempRigidbody_) tempRigidbody_ = GetComponent<Rigidbody>();
    return tempRigidbody_.get();
}

CharacterModel* CharacterEntity::GetCharacterModel() const {
    return characterModel ? characterModel->GetComponent<CharacterModel>() : nullptr;
}

float CharacterEntity::GetMoveSpeed() const {
    return static_cast<float>(TotalMoveSpeed()) * GameplayManager::REAL_MOVE_SPEED_RATE;
}

float CharacterEntity::CalculateJumpVerticalSpeed() const {
    // Without downward gravity there is no height to reach: no upward push.
    float g = Physics::gravity().y;
    return g < 0 ? std::sqrt(-2 * jumpHeight * g) : 0.0f;
}

// ---- per physics step --------------------------------------------------------------------------

void CharacterEntity::MeasureVelocity() {
    Vector3 position = transform().position();
    if (!previousPosition) previousPosition = position;
    bool mine = IsMine();
    // A copy placed by the transform sync must not be moved by gravity or pushes between the
    // states it receives: it becomes kinematic, and dynamic again when it becomes ours (a room
    // object after a master client change). Only those changes touch the flag, so our own copy
    // keeps whatever others set it to.
    if (followingSync_ != !mine) {
        followingSync_ = !mine;
        if (Rigidbody* body = TempRigidbody()) body->SetIsKinematic(!mine);
    }
    NetworkTransform* sync = mine ? nullptr : GetComponent<NetworkTransform>();
    if (sync) {
        // The sync moves the copy once per rendered frame, not per step: its velocity (the
        // owner's, measured from the owner's positions) is the steady measure of that motion.
        currentVelocity = sync->velocity();
    } else if (Time::fixedDeltaTime() > 0) {
        currentVelocity = (position - *previousPosition) / Time::fixedDeltaTime();
    }
    previousPosition = position;
}

void CharacterEntity::UpdateMovements() {
    if (!IsMine() || _hp <= 0) return;
    if (dash.isDashing) {
        Move(Vector3(dash.dashInputMove.x, 0, dash.dashInputMove.y));
    } else {
        Move(Vector3(intent.inputMove.x, 0, intent.inputMove.y));
    }
    // Face where you walk when not aiming.
    if (IsZero(intent.inputDirection) && !IsZero(intent.inputMove))
        intent.inputDirection = intent.inputMove;
    Rotate(dash.isDashing ? dash.dashInputMove : intent.inputDirection);
    GameplayManager* gameplay = GameplayManager::Singleton();
    if (intent.inputAttack && (!gameplay || gameplay->CanAttack(*this))) {
        Attack();
    } else {
        StopAttack();
    }
    if (isGround && intent.inputJump) {
        if (Rigidbody* body = TempRigidbody()) {
            Vector3 v = body->velocity();
            body->SetVelocity(Vector3(v.x, CalculateJumpVerticalSpeed(), v.z));
        }
        intent.inputJump = false;
        isGround = false;
    }
}

void CharacterEntity::Move(Vector3 direction) {
    // A zero direction is no order to stop: the body keeps its velocity, which friction and
    // gravity then change. Bots that reached their target therefore coast to a halt.
    if (IsZero(direction)) return;
    Rigidbody* body = TempRigidbody();
    if (!body) return;
    if (Math::Magnitude(direction) > 1) direction = Math::Normalized(direction);
    // Stats can push the total below zero; a negative speed would invert the clamp below.
    float speed =
        std::max(0.0f, GetMoveSpeed() * (dash.isDashing ? dashMoveSpeedMultiplier : 1.0f));
    Vector3 change = direction * speed - body->velocity();
    change.x = std::clamp(change.x, -speed, speed);
    change.z = std::clamp(change.z, -speed, speed);
    body->AddVelocityChange(Vector3(change.x, 0, change.z));
}

void CharacterEntity::Rotate(Vector2 direction) {
    if (IsZero(direction)) return;
    float heading = std::atan2(direction.x, direction.y) * Math::Rad2Deg;
    if (heading < 0) heading += 360;
    if (heading >= 360) heading -= 360;
    float cameraYaw = targetCamera ? targetCamera->transform().eulerAngles().y : 0.0f;
    int yaw = static_cast<int>(heading + cameraYaw);
    Quaternion rotation = Math::Euler(0, static_cast<float>(yaw), 0);
    // Rewriting an unchanged rotation would still count as a move of the body.
    if (transform().rotation() != rotation) transform().SetRotation(rotation);
}

void CharacterEntity::OnCollisionEnter(const Collision& collision) {
    if (!isGround && collision.impulse.y > 0) isGround = true;
}

void CharacterEntity::OnCollisionStay(const Collision& collision) {
    if (!isGround && collision.impulse.y > 0) isGround = true;
}

// ---- per frame ---------------------------------------------------------------------------------

void CharacterEntity::UpdateInput() {
    if (!IsMine() || _hp <= 0) return;
    const InputFocus& focus = world().Global<InputFocus>();
    intent.isMobileInput = Input::isMobilePlatform();
    // On-screen controls drive input exactly on mobile platforms.
    InputManager::SetUseMobileInputOnNonMobile(intent.isMobileInput);
    bool pointerGate = intent.isMobileInput || !focus.pointerOverUI;
    intent.inputMove = Vector2(0);
    intent.inputDirection = Vector2(0);
    intent.inputAttack = false;
    if (focus.textFieldFocused) return;  // typing: the character stands still, a jump waits

    intent.inputMove = Vector2(InputManager::GetAxis("Horizontal", false),
                               InputManager::GetAxis("Vertical", false));
    // A pending jump stays pending until the next physics step performs it.
    if (!intent.inputJump)
        intent.inputJump = InputManager::GetButtonDown("Jump") && isGround && !dash.isDashing;
    if (dash.isDashing) return;  // no aiming, attacking, reloading or new dash during a dash

    if (intent.isMobileInput) {
        intent.inputDirection = Vector2(InputManager::GetAxis("Mouse X", false),
                                        InputManager::GetAxis("Mouse Y", false));
        if (pointerGate) intent.inputAttack = !IsZero(intent.inputDirection);
    } else {
        if (targetCamera) {
            Vector3 toPointer = InputManager::MousePosition() -
                                targetCamera->WorldToScreenPoint(transform().position());
            toPointer = Math::Normalized(toPointer);
            intent.inputDirection = Vector2(toPointer.x, toPointer.y);
        }
        if (pointerGate) intent.inputAttack = InputManager::GetButton("Fire1");
    }

    if (InputManager::GetButtonDown("Reload")) Reload();
    GameplayManager* gameplay = GameplayManager::Singleton();
    EquippedWeapon weapon = CurrentEquippedWeapon();
    if (gameplay && gameplay->autoReload && weapon.currentAmmo == 0 && weapon.CanReload()) Reload();

    if (InputManager::GetButtonDown("Dash")) {
        dash.isDashing = isGround;  // no dash in the air
        if (dash.isDashing) {
            if (intent.isMobileInput) {
                dash.dashInputMove = Math::Normalized(intent.inputMove);
            } else {
                Vector3 forward = transform().forward();
                dash.dashInputMove = Math::Normalized(Vector2(forward.x, forward.z));
            }
            intent.inputAttack = false;
            dash.dashingTime = Time::unscaledTime();
            CmdDash();
            return;
        }
    }
    UpdateWeaponKeys();
}

void CharacterEntity::UpdateWeaponKeys() {
    static constexpr const char* kWeaponButtons[MAX_EQUIPPABLE_WEAPON_AMOUNT] = {
        "Weapon1", "Weapon2", "Weapon3", "Weapon4", "Weapon5",
        "Weapon6", "Weapon7", "Weapon8", "Weapon9", "Weapon10"};
    auto select = [this](int index) {
        // The selected slot again would only interrupt a running attack or reload.
        if (index != _selectWeaponIndex && !equippedWeapons[static_cast<size_t>(index)].IsEmpty())
            CmdChangeWeapon(index);
    };
    for (int i = 0; i < MAX_EQUIPPABLE_WEAPON_AMOUNT; ++i) {
        if (InputManager::GetButtonDown(kWeaponButtons[i])) {
            select(i);
            return;
        }
    }
    int step = InputManager::GetButtonDown("NextWeapon")       ? 1
               : InputManager::GetButtonDown("PreviousWeapon") ? -1
                                                               : 0;
    if (step == 0) return;
    // The next filled slot in that direction, wrapping around.
    int start = _selectWeaponIndex < 0 ? (step > 0 ? -1 : 0) : _selectWeaponIndex;
    for (int n = 1; n <= MAX_EQUIPPABLE_WEAPON_AMOUNT; ++n) {
        int index =
            ((start + step * n) % MAX_EQUIPPABLE_WEAPON_AMOUNT + MAX_EQUIPPABLE_WEAPON_AMOUNT) %
            MAX_EQUIPPABLE_WEAPON_AMOUNT;
        if (!equippedWeapons[static_cast<size_t>(index)].IsEmpty()) {
            select(index);
            return;
        }
    }
}

void CharacterEntity::UpdateAnimation() {
    CharacterModel* model = GetCharacterModel();
    CharacterAnimator* animator = model ? model->TempAnimator() : nullptr;
    if (!animator) return;
    if (_hp <= 0) {
        animator->SetBool("IsDead", true);
        animator->SetFloat("JumpSpeed", 0);
        animator->SetFloat("MoveSpeed", 0);
        animator->SetBool("IsGround", true);
        animator->SetBool("IsDash", false);
    } else {
        animator->SetBool("IsDead", false);
        animator->SetFloat("JumpSpeed", currentVelocity.y);
        animator->SetFloat("MoveSpeed",
                           Math::Magnitude(Vector3(currentVelocity.x, 0, currentVelocity.z)));
        // Measured vertical speed, independent of the contact flag that gates jumps.
        animator->SetBool("IsGround", std::fabs(currentVelocity.y) < 0.5f);
        animator->SetBool("IsDash", dash.isDashing);
    }
    if (WeaponData* weapon = GetWeaponData())
        animator->SetInteger("WeaponAnimId", weapon->weaponAnimId);
    animator->SetBool("IsIdle", !animator->GetBool("IsDead") && !animator->GetBool("DoAction") &&
                                    animator->GetBool("IsGround"));
    if (_attackingActionId >= 0 && !attack.isPlayingAttackAnim) StartAttackRoutine();
}

}  // namespace arena
