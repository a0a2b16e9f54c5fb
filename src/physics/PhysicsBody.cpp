#include "physics/PhysicsBody.hpp"

#include <btBulletDynamicsCommon.h>

namespace ll {

// Out of line, where the Bullet types are complete.
PhysicsBody::PhysicsBody() = default;
PhysicsBody::~PhysicsBody() = default;

}  // namespace ll
