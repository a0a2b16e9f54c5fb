// Every layer names its classes in a list of its own; a class left out of its list has no
// operations or fields, so bindings and scripts that name them would silently do nothing.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/GameSetup.hpp"
#include "engine/core/ClassInfo.hpp"
#include "engine/core/Component.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/core/SceneRegistry.hpp"
#include "engine/services/Device.hpp"

namespace ll {
namespace {

TEST(ClassRegistration, EveryComponentOfEverySceneIsInItsLayersList) {
    Runtime rt;
    ASSERT_EQ(GameSetup::install(rt, Options{}), "");
    rt.device().fixReachability(Reachability::NotReachable);
    std::set<std::string> missing;
    for (int i = 0; i < rt.scenes().count(); ++i) {
        rt.loadScene(i);
        rt.flushSceneLoad();
        rt.frame(1.0f / 60.0f);
        for (Component* c : rt.liveComponents())
            if (!c->classInfo().registered) missing.insert(c->className());
    }
    EXPECT_GT(rt.liveComponents().size(), 0u);
    EXPECT_TRUE(missing.empty()) << "not registered: " << *missing.begin();
}

}  // namespace
}  // namespace ll
