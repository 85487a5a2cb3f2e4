#include "physics/truck_vehicle.h"

#include <btBulletDynamicsCommon.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "scene/mesh_renderer.h"
#include "scene/node.h"

namespace muatan {

namespace {

btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

constexpr float kAirDensityKgM3 = 1.225f;
// Below this speed (m/s) the truck counts as stopped: the pedals change between forward and reverse.
constexpr float kStoppedMps = 0.5f;
constexpr float kRadPerSToRpm = 60.0f / (2 * kPi);
// The governor's bands: the drive fades out over the first below maxRpm, and engine braking comes
// in fully over the second above it.
constexpr float kGovernorBandRpm = 80;
constexpr float kOverrunBandRpm = 50;
// A knock is a change of the truck's motion by more than this in one step: lying on its side it
// takes its weight's worth every step (a six-tonne truck, about 1000 N s), and that is no knock.
constexpr float kKnockNs = 3000;
// Coasting in gear near the governor, the engine drags with this share of its braking torque.
constexpr float kCoastBrakeShare = 0.25f;

}  // namespace

float TorqueShare(const VehicleSettings& s, float rpm) {
  constexpr float kAtIdle = 0.6f, kAtGovernor = 0.75f;
  if (rpm >= s.maxRpm) return 0;
  if (rpm <= s.idleRpm) return kAtIdle;
  if (rpm <= s.peakTorqueRpm)
    return kAtIdle + (1 - kAtIdle) * (rpm - s.idleRpm) / std::max(1.0f, s.peakTorqueRpm - s.idleRpm);
  const float curve = 1 - (1 - kAtGovernor) * (rpm - s.peakTorqueRpm) / std::max(1.0f, s.maxRpm - s.peakTorqueRpm);
  // The governor takes the fuel away over its last few revolutions, not all at once.
  const float band = std::min(kGovernorBandRpm, s.maxRpm - s.peakTorqueRpm);
  return curve * std::clamp((s.maxRpm - rpm) / std::max(1.0f, band), 0.0f, 1.0f);
}

float EngineBrakeShare(const VehicleSettings& s, float rpm, float throttle) {
  if (rpm <= s.idleRpm) return 0;
  // Overrun, the governor brakes with all the engine has; coasting, the engine drags a little,
  // more as it spins faster.
  const float overrun = std::clamp((rpm - s.maxRpm) / kOverrunBandRpm, 0.0f, 1.0f);
  const float coast = kCoastBrakeShare * (1 - std::clamp(throttle, 0.0f, 1.0f)) *
                      std::clamp((rpm - s.idleRpm) / std::max(1.0f, s.maxRpm - s.idleRpm), 0.0f, 1.0f);
  return std::max(overrun, coast);
}

float SteerLockDeg(const VehicleSettings& s, float speedKmh) {
  const float t = std::clamp(std::fabs(speedKmh) / s.steerFadeSpeedKmh, 0.0f, 1.0f);
  return s.maxSteerDeg + (s.highSpeedSteerDeg - s.maxSteerDeg) * t;
}

// The wheels' rays, through the engine's world ray cast: the truck's own colliders and trigger
// zones are not ground. Bullet casts the wheels in order at each step; the ground found gives the
// wheel its grip at once, before Bullet works out the tyre forces of that step.
struct WheelRays : btVehicleRaycaster {
  TruckVehicle::Action& action;
  explicit WheelRays(TruckVehicle::Action& a) : action(a) {}
  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override;
};

struct TruckVehicle::Action : btActionInterface {
  Physics& physics;
  Ref<RigidBody> body;
  VehicleSettings s;
  GroundSurfaces surfaces;
  WheelRays rays{*this};
  btRaycastVehicle::btVehicleTuning tuning;
  std::unique_ptr<btRaycastVehicle> vehicle;
  btRigidBody* chassis = nullptr;  // the body the vehicle was made on
  Vec3 builtCom;                   // and the centre of mass it was made for
  VehicleControls controls;
  VehicleReadout out;
  float cargoKg = 0;
  std::vector<float> rollingFactor;  // per wheel: the ground under it, as last cast
  int castWheel = 0;
  std::vector<float> spinDeg;        // per wheel, rolled so far
  float liftM = 0;                   // of the springs' tops above the wheels' places
  float throttleNow = 0, brakeNow = 0;  // the pedals as pressed so far: they go down over pedalRiseS
  float shiftingS = 0;                  // left of a gear change, without drive
  btVector3 lastVelocity{0, 0, 0};      // as the last step left it
  bool watching = false;                // for knocks: the last step ran
  float impactNs = 0;                   // the hardest knock not yet taken
  bool parked = false;  // held by the handbrake where it stopped
  btVector3 parkedAt{0, 0, 0};

  Action(Physics& p, RigidBody& b, VehicleSettings settings, GroundSurfaces g)
      : physics(p), body(b.node->GetRef<RigidBody>()), s(std::move(settings)), surfaces(std::move(g)) {
    rollingFactor.assign(s.wheels.size(), 1.0f);
    spinDeg.assign(s.wheels.size(), 0.0f);
    tuning.m_suspensionStiffness = s.suspensionStiffness;
    tuning.m_suspensionCompression = s.suspensionCompressionDamping;
    tuning.m_suspensionDamping = s.suspensionRelaxationDamping;
    tuning.m_maxSuspensionTravelCm = s.maxSuspensionTravelM * 100;
    tuning.m_frictionSlip = s.tyreGrip;
    tuning.m_maxSuspensionForce = s.maxSuspensionForceN;
  }

  const GroundSurface* SurfaceOf(const SceneNode* ground) const {
    if (!ground || surfaces.empty()) return nullptr;
    const MeshRenderer* r = ground->Get<MeshRenderer>();
    const MaterialRef m = r ? r->Material() : nullptr;
    if (!m) return nullptr;
    auto it = surfaces.find(m->name);
    return it == surfaces.end() ? nullptr : &it->second;
  }

  // A vehicle on the body as the physics has it now (made anew when the body was rebuilt).
  bool Ready() {
    RigidBody* rb = body.Get();
    if (!rb || !rb->node || !rb->node->ActiveInHierarchy()) return false;
    btRigidBody* now = physics.NativeBody(*rb);
    if (!now || !now->isInWorld()) return false;
    // A body rebuilt may come back at the same address: its centre of mass tells the wheels'
    // springs whether they still sit right.
    if (now == chassis && vehicle && rb->centreOfMassM == builtCom) {
      if (chassis->getActivationState() != DISABLE_DEACTIVATION) chassis->setActivationState(DISABLE_DEACTIVATION);
      return true;
    }
    chassis = now;
    watching = false;  // a body rebuilt (the cargo changed) is no knock
    builtCom = rb->centreOfMassM;
    chassis->setActivationState(DISABLE_DEACTIVATION);
    vehicle = std::make_unique<btRaycastVehicle>(tuning, chassis, &rays);
    vehicle->setCoordinateSystem(0, 1, 2);  // right +x, up +y, forward +z, as the nodes have it
    // The chassis frame of Bullet's body has its origin at the centre of mass. The springs are
    // placed so that, at rest on level ground under an even load, each wheel sits where the
    // settings put it.
    const Vec3 com = rb->centreOfMassM;
    const float sagM = 9.81f / (static_cast<float>(s.wheels.size()) * s.suspensionStiffness);
    const float lift = std::max(0.0f, s.suspensionRestLengthM - std::min(sagM, s.maxSuspensionTravelM));
    liftM = lift;
    for (const WheelSettings& w : s.wheels) {
      const Vec3 hard = w.positionM + Vec3{0, lift, 0} - com;
      btWheelInfo& info = vehicle->addWheel(ToBt(hard), {0, -1, 0}, {-1, 0, 0}, s.suspensionRestLengthM,
                                            s.wheelRadiusM, tuning, w.steered);
      info.m_rollInfluence = s.rollInfluence;
      info.m_wheelsDampingCompression = s.suspensionCompressionDamping;
      info.m_wheelsDampingRelaxation = s.suspensionRelaxationDamping;
    }
    return true;
  }

  void updateAction(btCollisionWorld* world, btScalar dt) override {
    if (!Ready()) {
      watching = false;
      return;
    }
    WatchKnocks(dt);
    Drive(dt);
    castWheel = 0;
    vehicle->updateAction(world, dt);
    Resist(dt);
    float slide = 0;
    for (int i = 0; i < vehicle->getNumWheels(); ++i) {
      const btWheelInfo& w = vehicle->getWheelInfo(i);
      if (w.m_raycastInfo.m_isInContact) slide = std::max(slide, 1 - std::clamp(w.m_skidInfo, 0.0f, 1.0f));
    }
    out.slide = slide;
    lastVelocity = chassis->getLinearVelocity();
    watching = true;
  }

  // What changed the truck's motion since the end of the last step beyond gravity was the world's
  // contacts: a change larger than resting on something gives is a knock.
  void WatchKnocks(float dt) {
    if (!watching) return;
    const btVector3 change = chassis->getLinearVelocity() - lastVelocity - chassis->getGravity() * dt;
    const float impulseNs = chassis->getMass() * change.length();
    if (impulseNs > kKnockNs) impactNs = std::max(impactNs, impulseNs);
  }
  void debugDraw(btIDebugDraw*) override {}

  float ForwardSpeed() const {
    const btVector3 forward = chassis->getWorldTransform().getBasis().getColumn(2);
    return chassis->getLinearVelocity().dot(forward);
  }

  // Whether the next gear up would still pull the truck on against the slope, the tyres and the
  // air (a loaded truck on a steep climb stays in its gear rather than changing up and back down).
  bool NextGearPulls(float rpm, float throttle, float v) const {
    if (throttle < 0.1f) return true;
    const float now = s.gearRatios[static_cast<size_t>(out.gear - 1)], next = s.gearRatios[static_cast<size_t>(out.gear)];
    const btVector3 forward = chassis->getWorldTransform().getBasis().getColumn(2);
    const float mass = chassis->getMass();
    const float loadN = -mass * chassis->getGravity().dot(forward) + s.rollingResistance * mass * 9.81f +
                        0.5f * kAirDensityKgM3 * s.dragCoefficient * s.frontalAreaM2 * v * v;
    const float nextN = throttle * s.engineTorqueNm * TorqueShare(s, rpm * next / now) * next * s.finalDriveRatio *
                        s.drivetrainEfficiency / s.wheelRadiusM;
    constexpr float kMargin = 1.2f;  // pulling a little more than the load, it keeps going
    return nextN > kMargin * loadN;
  }

  // The pedals, gearbox and steering for this step.
  void Drive(float dt) {
    const float v = ForwardSpeed();
    const float pedal = std::clamp(std::isfinite(controls.pedal) ? controls.pedal : 0.0f, -1.0f, 1.0f);
    // Holding the brake at a standstill backs up; throttle at a standstill goes forward again.
    if (pedal < 0 && v < kStoppedMps && out.gear > 0) out.gear = -1;
    if (pedal > 0 && v > -kStoppedMps && out.gear < 0) out.gear = 1;
    const bool reverse = out.gear < 0;
    // A pedal goes down over pedalRiseS, whatever sends it (a key, a trigger, a finger), and comes
    // up twice as fast.
    const float rise = s.pedalRiseS > 0 ? dt / s.pedalRiseS : 1.0f;
    auto follow = [&](float& now, float wanted) { now += std::clamp(wanted - now, -2 * rise, rise); };
    follow(throttleNow, reverse ? std::max(-pedal, 0.0f) : std::max(pedal, 0.0f));
    follow(brakeNow, reverse ? std::max(pedal, 0.0f) : std::max(-pedal, 0.0f));
    const float throttle = throttleNow, brake = brakeNow;

    const float wheelRpm = std::fabs(v) / s.wheelRadiusM * kRadPerSToRpm;
    auto ratio = [&] { return reverse ? s.reverseRatio : s.gearRatios[static_cast<size_t>(out.gear - 1)]; };
    float rpm = wheelRpm * ratio() * s.finalDriveRatio;
    shiftingS = std::max(0.0f, shiftingS - dt);
    if (!reverse && shiftingS <= 0) {
      const int was = out.gear;
      if (rpm > s.shiftUpRpm && out.gear < static_cast<int>(s.gearRatios.size()) && NextGearPulls(rpm, throttle, v)) ++out.gear;
      else if (rpm < s.shiftDownRpm && out.gear > 1) --out.gear;
      if (out.gear != was) shiftingS = s.shiftTimeS;
      rpm = wheelRpm * ratio() * s.finalDriveRatio;
    }
    // Pulling away, the clutch slips: the engine revs toward its peak torque with the throttle
    // while the wheels are still slow, so a loaded truck can start on a hill.
    const bool launching = reverse || out.gear == 1;
    const float slipRpm = launching ? s.idleRpm + throttle * (s.peakTorqueRpm - s.idleRpm) : s.idleRpm;
    out.engineRpm = std::max(rpm, slipRpm);
    out.throttle = throttle;

    float driveN = throttle * s.engineTorqueNm * TorqueShare(s, out.engineRpm) * ratio() * s.finalDriveRatio *
                   s.drivetrainEfficiency / s.wheelRadiusM;
    if (reverse && std::fabs(v) * 3.6f > s.maxReverseSpeedKmh) driveN = 0;
    // In a forward gear and rolling forward, the engine holds the truck back by its braking torque,
    // on the driven wheels as their brakes would (it never pushes the truck backwards).
    float engineBrakeN = 0;
    if (!reverse && v > kStoppedMps && !launching)
      engineBrakeN = s.engineBrakeTorqueNm * EngineBrakeShare(s, rpm, throttle) * ratio() * s.finalDriveRatio / s.wheelRadiusM;
    if (controls.handbrake || shiftingS > 0) driveN = engineBrakeN = 0;  // the clutch is out
    // Bullet lets a wheel either drive or brake: the two come as one.
    const float netN = driveN - engineBrakeN;
    driveN = std::max(netN, 0.0f);
    engineBrakeN = std::max(-netN, 0.0f);

    int driven = 0, handbraked = 0;
    for (const WheelSettings& w : s.wheels) {
      driven += w.driven;
      handbraked += w.handbrake;
    }
    const float target = std::clamp(std::isfinite(controls.steer) ? controls.steer : 0.0f, -1.0f, 1.0f) *
                         SteerLockDeg(s, v * 3.6f);
    const float maxChange = s.steerRateDegPerS * dt;
    out.steerDeg += std::clamp(target - out.steerDeg, -maxChange, maxChange);

    const float wheels = static_cast<float>(s.wheels.size());
    for (int i = 0; i < vehicle->getNumWheels(); ++i) {
      const WheelSettings& w = s.wheels[static_cast<size_t>(i)];
      vehicle->applyEngineForce(w.driven ? (reverse ? -driveN : driveN) / static_cast<float>(driven) : 0, i);
      float brakeN = brake * s.brakeForceN / wheels;
      if (controls.handbrake && w.handbrake) brakeN += s.handbrakeForceN / static_cast<float>(handbraked);
      if (w.driven) brakeN += engineBrakeN / static_cast<float>(driven);
      // Bullet's brake is the most impulse the wheel may take in one step, not a force.
      vehicle->setBrake(brakeN * dt, i);
      vehicle->setSteeringValue(w.steered ? out.steerDeg * kDegToRad : 0, i);
    }
  }

  // Tyre rolling resistance on the ground under each wheel and air drag, then the readout.
  void Resist(float dt) {
    const btVector3 forward = chassis->getWorldTransform().getBasis().getColumn(2);
    const btVector3 velocity = chassis->getLinearVelocity();
    const float v = velocity.dot(forward);
    const float mass = chassis->getMass();
    float loadN = 0;
    int onGround = 0;
    for (int i = 0; i < vehicle->getNumWheels(); ++i) {
      const btWheelInfo& w = vehicle->getWheelInfo(i);
      if (!w.m_raycastInfo.m_isInContact) continue;
      ++onGround;
      loadN += w.m_wheelsSuspensionForce * rollingFactor[static_cast<size_t>(i)];
    }
    // Never more than stops the truck within the step: resistance does not push it backwards.
    const float rolling = std::min(s.rollingResistance * loadN * dt, mass * std::fabs(v));
    if (rolling > 0) chassis->applyCentralImpulse(forward * (v > 0 ? -rolling : rolling));
    // Bullet's brakes let a parked truck creep down a slope (each braked wheel stops only its
    // share of the motion, and gravity comes back at every step): held by the handbrake, the truck
    // is kept where it stopped, as far as the handbrake's force allows.
    if (controls.handbrake && onGround > 0) {
      const btVector3 at = chassis->getCenterOfMassPosition();
      if (!parked && std::fabs(v) < kStoppedMps) {
        parked = true;
        parkedAt = at;
      }
      if (parked) {
        constexpr float kDriftBackPerStep = 0.2f;
        const float drift = (at - parkedAt).dot(forward);
        // Standing, the locked wheels hold as far as their tyres grip, more than they brake
        // sliding.
        float gripN = 0;
        for (int i = 0; i < vehicle->getNumWheels(); ++i) {
          const btWheelInfo& w = vehicle->getWheelInfo(i);
          if (s.wheels[static_cast<size_t>(i)].handbrake && w.m_raycastInfo.m_isInContact)
            gripN += w.m_wheelsSuspensionForce * w.m_frictionSlip;
        }
        const float limit = std::max(s.handbrakeForceN, gripN) * dt;
        const float hold = std::clamp(-mass * (v + kDriftBackPerStep * drift / dt), -limit, limit);
        chassis->applyCentralImpulse(forward * hold);
        if (std::fabs(v) > 2 * kStoppedMps) parked = false;
      }
    } else {
      parked = false;
    }
    const float speed = velocity.length();
    const float drag = std::min(0.5f * kAirDensityKgM3 * s.dragCoefficient * s.frontalAreaM2 * speed * speed * dt, mass * speed);
    if (drag > 0) chassis->applyCentralImpulse(velocity * (-drag / speed));
    for (float& spin : spinDeg) spin = std::fmod(spin + v * dt / s.wheelRadiusM * kRadToDeg, 360.0f);
    out.forwardSpeedMps = v;
    out.wheelsOnGround = onGround;
    if (onGround > 0) out.distanceM += std::fabs(v) * dt;
  }
};

void* WheelRays::castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) {
  TruckVehicle::Action& a = action;
  const size_t wheel = static_cast<size_t>(a.castWheel++);
  const Vec3 origin = FromBt(from);
  const Vec3 along = FromBt(to) - origin;
  const float length = along.Length();
  RayFilter filter;
  filter.ignore = a.body ? a.body->node : nullptr;
  RayHit hit;
  if (!(length > 0) || !a.physics.RayCast(origin, along, length, hit, filter)) return nullptr;
  result.m_hitPointInWorld = ToBt(hit.point);
  result.m_hitNormalInWorld = ToBt(hit.normal);
  result.m_distFraction = hit.distance / length;
  const GroundSurface* ground = a.SurfaceOf(hit.node.Get());
  if (wheel < a.rollingFactor.size()) {
    a.rollingFactor[wheel] = ground ? ground->rollingFactor : 1.0f;
    a.vehicle->getWheelInfo(static_cast<int>(wheel)).m_frictionSlip = a.s.tyreGrip * (ground ? ground->gripFactor : 1.0f);
  }
  // Bullet only asks whether something was hit: it takes the ground as fixed whatever is returned.
  return &a;
}

TruckVehicle::TruckVehicle(Physics& physics, RigidBody& body, VehicleSettings settings, GroundSurfaces surfaces)
    : action_(std::make_unique<Action>(physics, body, std::move(settings), std::move(surfaces))) {
  body.massKg = action_->s.massKg;
  body.centreOfMassM = action_->s.centreOfMassM;
  physics.NativeWorld().addAction(action_.get());
}

TruckVehicle::~TruckVehicle() { action_->physics.NativeWorld().removeAction(action_.get()); }

void TruckVehicle::SetControls(const VehicleControls& controls) { action_->controls = controls; }

void TruckVehicle::SetCargoMassKg(float kg) {
  Action& a = *action_;
  if (!std::isfinite(kg) || kg < 0) kg = 0;
  a.cargoKg = kg;
  RigidBody* rb = a.body.Get();
  if (!rb) return;
  const float total = a.s.massKg + kg;
  Vec3 com = a.s.centreOfMassM;
  com.y = (a.s.centreOfMassM.y * a.s.massKg + a.s.cargoHeightM * kg) / total;
  rb->massKg = total;
  rb->centreOfMassM = com;
}

float TruckVehicle::CargoMassKg() const { return action_->cargoKg; }

void TruckVehicle::PutBackOnWheels() {
  Action& a = *action_;
  RigidBody* rb = a.body.Get();
  if (!rb || !rb->node) return;
  SceneNode& node = *rb->node;
  const Vec3 forward = node.Forward();
  const float headingDeg = std::hypot(forward.x, forward.z) > 1e-4f ? std::atan2(forward.x, forward.z) * kRadToDeg : 0;
  Vec3 at = node.Position();
  RayFilter filter;
  filter.ignore = &node;
  RayHit hit;
  constexpr float kAboveM = 6;
  if (a.physics.RayCast(at + Vec3{0, kAboveM, 0}, {0, -1, 0}, 100, hit, filter)) at.y = hit.point.y;
  PlaceAt(at, headingDeg);
}

void TruckVehicle::PlaceAt(Vec3 groundM, float headingDeg) {
  Action& a = *action_;
  RigidBody* rb = a.body.Get();
  if (!rb || !rb->node) return;
  rb->node->SetPosition(groundM + Vec3{0, kPlaceLiftM, 0});
  rb->node->SetRotation(Quat::Euler(0, headingDeg, 0));
  a.physics.SetVelocity(*rb, {}, {});
  a.out.steerDeg = 0;
  a.parked = false;
  a.watching = false;  // stopped by the hand that put it back, not by a knock
}

VehicleReadout TruckVehicle::Readout() const { return action_->out; }

float TruckVehicle::TakeImpactNs() { return std::exchange(action_->impactNs, 0.0f); }

WheelPose TruckVehicle::Wheel(size_t i) const {
  const Action& a = *action_;
  WheelPose p;
  if (i >= a.s.wheels.size()) return p;
  const WheelSettings& w = a.s.wheels[i];
  p.centreM = w.positionM;
  p.spinDeg = a.spinDeg[i];
  p.steerDeg = w.steered ? a.out.steerDeg : 0;
  if (a.vehicle && static_cast<int>(i) < a.vehicle->getNumWheels())
    p.centreM.y = w.positionM.y + a.liftM - a.vehicle->getWheelInfo(static_cast<int>(i)).m_raycastInfo.m_suspensionLength;
  return p;
}
const VehicleSettings& TruckVehicle::Settings() const { return action_->s; }

}  // namespace muatan
