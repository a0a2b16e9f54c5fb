// World poses are cached: every way a pose can change must show in the object and all below it.
#include <gtest/gtest.h>

#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <string>

#include "engine/Engine.hpp"
#include "engine/core/Object.hpp"

namespace ll {
namespace {

// The pose derived afresh through the whole chain, the way it was before any caching.
glm::mat4 chain(const Object& o) {
    // The order is fixed: a point is scaled first, then rotated, then moved, and the parent's
    // matrix is applied last. Another order would give different poses for the scaled and turned
    // cases.
    glm::mat4 m = glm::translate(glm::mat4(1.0f), o.localPosition()) * glm::mat4_cast(o.localRotation());
    m = glm::scale(m, o.localScale());
    return o.parent() ? chain(*o.parent()) * m : m;
}
// Rotations are combined on their own and not read back from the matrix, where a parent's uneven
// scale, such as {1, 3, 1}, would distort them.
glm::quat chainRotation(const Object& o) {
    return o.parent() ? chainRotation(*o.parent()) * o.localRotation() : o.localRotation();
}

struct Tree {
    // The references below are initialised in the order they are declared, so the runtime has to
    // come first and each parent before its child.
    Runtime rt;
    Object& a = rt.createObject("a");
    Object& b = a.addChild("b");
    Object& c = b.addChild("c");
    Object& other = rt.createObject("other");
    Tree() {
        a.setLocalPosition({1, 2, 3});
        b.setLocalPosition({0, 1, 0});
        b.setLocalRotation(glm::angleAxis(0.5f, glm::vec3(0, 1, 0)));
        c.setLocalPosition({0, 0, 2});
        other.setLocalPosition({10, 0, 0});
        other.setLocalScale(glm::vec3(2.0f));
    }
};

TEST(WorldPose, EveryChangeReachesTheObjectAndItsDescendants) {
    const struct {
        const char* what;
        std::function<void(Tree&)> change;
    } cases[] = {
        {"root position written directly",
         [](Tree& t) {
             t.a.translateLocal({5, 0, 0});
         }},
        {"middle rotation written directly",
         [](Tree& t) { t.b.setLocalRotation(glm::angleAxis(1.2f, glm::vec3(1, 0, 0))); }},
        {"root scale",
         [](Tree& t) {
             t.a.setLocalScale({1, 3, 1});
         }},
        {"leaf moved through the world setter",
         [](Tree& t) {
             t.c.setPosition({4, 4, 4});
         }},
        {"middle turned through the world setter",
         [](Tree& t) { t.b.setRotation(glm::angleAxis(2.0f, glm::vec3(0, 0, 1))); }},
        {"middle moved under another parent, keeping its pose", [](Tree& t) { t.b.setParent(&t.other); }},
        {"middle moved under another parent, keeping its local values",
         [](Tree& t) { t.b.setParent(&t.other, false); }},
        {"middle taken to the top level", [](Tree& t) { t.b.setParent(nullptr, false); }},
    };
    for (const auto& k : cases) {
        // A fresh tree for each case, so that one change cannot hide or alter the effect of the
        // next.
        Tree t;
        // Ask first, so the old poses are cached.
        for (Object* o : {&t.a, &t.b, &t.c}) (void)o->worldMatrix();
        const uint64_t leafStamp = t.c.worldStamp();
        k.change(t);
        for (Object* o : {&t.a, &t.b, &t.c}) {
            // Compared without tolerance, so the cached path must do the same arithmetic in the
            // same order as chain().
            EXPECT_EQ(o->worldMatrix(), chain(*o)) << k.what << ": " << o->name;
            EXPECT_EQ(o->rotation(), chainRotation(*o)) << k.what << ": " << o->name;
            EXPECT_EQ(o->position(), glm::vec3(chain(*o)[3])) << k.what << ": " << o->name;
        }
        // c is the lowest object, so each change has to reach it, whether made to it or to an
        // ancestor. Even the move that keeps the pose must give a new stamp.
        EXPECT_NE(t.c.worldStamp(), leafStamp) << k.what;
    }
}

TEST(WorldPose, StampStaysWhileNothingMovesAndASiblingMoveLeavesItAlone) {
    Tree t;
    Object& sibling = t.a.addChild("sibling");
    const uint64_t s = t.c.worldStamp();
    EXPECT_EQ(t.c.worldStamp(), s);
    // Writing equal values must not count as a move, or whatever relies on the stamp would redo
    // its work for nothing.
    t.c.setLocalPosition(t.c.localPosition());  // the same values: nothing moved
    EXPECT_EQ(t.c.worldStamp(), s);
    sibling.setLocalPosition({9, 9, 9});
    EXPECT_EQ(t.c.worldStamp(), s);
    t.a.setLocalPosition({1, -1, 3});
    EXPECT_NE(t.c.worldStamp(), s);
}

}  // namespace
}  // namespace ll
