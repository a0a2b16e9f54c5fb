// What a script finds in the game when the game itself went wrong: a NaN is never a match.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "app/ScriptRunner.hpp"
#include "engine/Engine.hpp"

namespace ll {
namespace {

// Checks that script expectations fail when the game value is NaN. The component carries a number
// and an object reference that script lines can name through reflection; the test fills both with
// NaN, loads one line, steps a frame and runs what is due. One recorded failure is the wanted
// outcome.
class NanHolder : public ComponentOf<NanHolder> {
  public:
    LL_CLASS(NanHolder)
    float amount = 0;
    Handle<Object> target;
};

}  // namespace
}  // namespace ll

using namespace ll;
LL_REFLECT(NanHolder) {
    r.field("amount", &NanHolder::amount);
    r.field("target", &NanHolder::target);
}

namespace {

struct NanCase {
    const char* name;
    const char* line;
};

void PrintTo(const NanCase& c, std::ostream* os) {
    *os << c.name;
}

class FoundNan : public ::testing::TestWithParam<NanCase> {};

TEST_P(FoundNan, NeverMatches) {
    // Registered by hand before the script is loaded, because its lines refer to NanHolder and its
    // fields by name.
    llRegister_NanHolder(Registry::instance());
    Runtime rt;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Object& o = rt.createObject("holder");
    auto& h = o.addComponent<NanHolder>();
    Object& t = rt.createObject("target");
    h.amount = nan;
    h.target = &t;
    t.setLocalPosition({nan, nan, nan});
    t.setLocalRotation(glm::quat(nan, nan, nan, nan));

    ScriptRunner s;
    std::string error;
    ASSERT_TRUE(s.loadText(GetParam().line, error)) << error;
    rt.frame(1.0f / 60.0f);
    // The lines are set for time 0, so at 1.0 they are due. A count of 0 below would mean that NaN
    // matched or that nothing ran.
    s.runDue(rt, 1.0);
    EXPECT_EQ(s.failures(), 1) << GetParam().line;
}

// Tolerances and bounds are so wide that ordinary values would pass: 180 degrees is the furthest
// two headings can be apart. What is left to fail on is NaN itself.
INSTANTIATE_TEST_SUITE_P(
    Script, FoundNan,
    ::testing::Values(NanCase{"Equal", "at 0 expect field NanHolder.amount value 0 1e30"},
                      NanCase{"Below", "at 0 expect field NanHolder.amount value <1e30"},
                      NanCase{"AtMost", "at 0 expect field NanHolder.amount value <=1e30"},
                      NanCase{"Above", "at 0 expect field NanHolder.amount value >-1e30"},
                      NanCase{"AtLeast", "at 0 expect field NanHolder.amount value >=-1e30"},
                      NanCase{"Position", "at 0 expect field NanHolder.target position 0 0 0 1e30"},
                      NanCase{"Heading", "at 0 expect field NanHolder.target heading 0 180"},
                      NanCase{"Rotation", "at 0 expect field NanHolder.target rotation 0 0 0 180"}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
