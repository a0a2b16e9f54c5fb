/*
 * Passes a component's requests on to the runtime of its object, handing itself over so that
 * delayed calls and routines are tied to it. The work done here is keeping the enabled flag and
 * calling a registered operation by name.
 */
#include "engine/core/Component.hpp"

#include "engine/core/ClassInfo.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/services/Log.hpp"

namespace ll {

const std::string& Component::className() const {
    return classInfo().name;
}

// Needs the owning object, so the scheduling and routine calls below cannot be used in a
// constructor.
Runtime& Component::runtime() const {
    return object_->runtime();
}

// Setting the same value again notifies nobody. Before the component has an object only the flag
// changes.
void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (object_) object_->runtime().componentEnabledChanged(*this);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && created_ && !destroying_ && object_ && object_->activeInWorld();
}

// Period 0 and false ask for a single call; invokeRepeating passes its period and true.
void Component::invoke(const std::string& op, float delay) {
    runtime().scheduleInvoke(*this, op, delay, 0, false);
}
void Component::invokeSceneChange(const std::string& op, float delay) {
    runtime().scheduleInvoke(*this, op, delay, 0, false, true);
}
void Component::invokeRepeating(const std::string& op, float delay, float period) {
    runtime().scheduleInvoke(*this, op, delay, period, true);
}
void Component::cancelInvoke(const std::string& op) {
    runtime().cancelInvoke(*this, op);
}
bool Component::isInvoking(const std::string& op) const {
    return runtime().isInvoking(*this, op);
}
void Component::startRoutine(Routine r) {
    runtime().startRoutine(*this, std::move(r));
}
void Component::stopAllRoutines() {
    runtime().stopRoutines(*this);
}

// The result says whether the operation exists, not how it went: the value it returns is dropped.
bool Component::call(const std::string& op, const Value& arg) {
    const OperationInfo* info = classInfo().operation(op);
    if (!info) {
        runtime().log().warning("No operation " + className() + "." + op);
        return false;
    }
    info->fn(this, arg);
    return true;
}

}  // namespace ll
