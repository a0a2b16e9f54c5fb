/*
 * Drives buttons and drag areas from one frame's input. dispatch takes pointer events first, then
 * key releases, then key presses; hit finds the element under a pointer, and pointers_ and keys_
 * remember what each one holds so that its release reaches the same control. Both kinds of holder
 * share a button's pressCount, so press bindings fire on the step from 0 to 1 and release bindings
 * when it is back at 0.
 */
#include "engine/ui/UiSystem.hpp"

#include <algorithm>

#include "engine/core/Object.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/services/Device.hpp"
#include "engine/services/Input.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/DragArea.hpp"

namespace ll {

float UiSystem::aspect(const Runtime& rt) const {
    auto& d = const_cast<Runtime&>(rt).device();
    return d.screenHeight > 0 ? float(d.screenWidth) / float(d.screenHeight) : 16.0f / 9.0f;
}

// On a screen 1080 pixels high the scale is 1.5, so pixel x 960 becomes reference x 640.
float UiSystem::scale(const Runtime& rt) const {
    auto& d = const_cast<Runtime&>(rt).device();
    return d.screenHeight > 0 ? float(d.screenHeight) / UiElement::kReferenceHeight : 1.0f;
}

glm::vec2 UiSystem::toReference(const Runtime& rt, glm::vec2 screen) const {
    return screen / scale(rt);
}

// Text leaves raycastTarget false unless told otherwise, so a label does not take the press from
// its button.
UiElement* UiSystem::hit(Runtime& rt, glm::vec2 screen) const {
    const glm::vec2 p = toReference(rt, screen);
    const float a = aspect(rt);
    UiElement* top = nullptr;
    // Later in tree order is drawn on top, so the last hit wins.
    rt.forEachObject([&](Object& o) {
        if (!o.activeInWorld()) return;
        for (auto& c : o.components()) {
            auto* e = dynamic_cast<UiElement*>(c.get());
            if (e && e->enabled() && e->raycastTarget && e->rect(a).contains(p)) top = e;
        }
    });
    return top;
}

// Climbs from the hit element, so a press-taking child counts as part of its button; a null
// element gives false.
bool UiSystem::within(const UiElement* e, const Object& o) {
    for (const Object* n = e ? &e->object() : nullptr; n; n = n->parent())
        if (n == &o) return true;
    return false;
}

// True when the last holder let go. A count already at 0 (the button was disabled while held)
// still lets go, so a held control always hears its release.
bool UiSystem::letGo(Button& b) {
    b.pressCount = std::max(0, b.pressCount - 1);
    return b.pressCount == 0;
}

// Drops the holds without firing any binding; a later release finds no entry and is skipped.
void UiSystem::releaseAll() {
    for (auto& [id, h] : pointers_) {
        if (Button* b = h.button.get()) b->pressCount = std::max(0, b->pressCount - 1);
    }
    pointers_.clear();
    keys_.clear();
}

void UiSystem::click(Button& b) {
    // Hold controls (pedals, steering) bind press and release only; they do not click.
    if (!b.onClick.empty()) ++clicks_;
    fire(b.onClick);
}

const std::vector<Handle<Button>>& UiSystem::buttons(const Runtime& rt) {
    if (buttonsStructure_ != rt.structureStamp()) {
        buttons_.clear();
        rt.forEachObject([&](Object& o) {
            if (auto* b = o.getComponent<Button>()) buttons_.emplace_back(b);
        });
        buttonsStructure_ = rt.structureStamp();
    }
    return buttons_;
}

void UiSystem::dispatch(Runtime& rt) {
    Input& in = rt.input();
    for (auto& ev : in.pointerEvents()) {
        if (ev.down) {
            UiElement* e = hit(rt, ev.position);
            Held held;
            if (auto* b = dynamic_cast<Button*>(e); b && b->interactable) {
                held.button = b;
                if (b->pressCount++ == 0) fire(b->onPress);
            } else if (b) {
                fire(b->onLockedPress);
            } else if (auto* d = dynamic_cast<DragArea*>(e)) {
                held.drag = d;
                d->dragging = true;
                fire(d->onBeginDrag);
            }
            // A press on a locked button or on empty space stores an empty Held, so its release
            // fires nothing.
            pointers_[ev.id] = held;
        } else {
            auto it = pointers_.find(ev.id);
            if (it == pointers_.end()) continue;
            Held held = it->second;
            // The hold is copied and erased before bindings fire, so one that ends in releaseAll
            // cannot drop the same hold twice.
            pointers_.erase(it);
            if (Button* b = held.button.get(); b && letGo(*b)) {
                fire(b->onRelease);
                // Only a release on the button itself clicks, not one on what now covers it
                // (an advert that opened meanwhile).
                if (b->object().activeInWorld() &&
                    b->rect(aspect(rt)).contains(toReference(rt, ev.position)) &&
                    within(hit(rt, ev.position), b->object()))
                    click(*b);
            }
            if (DragArea* d = held.drag.get()) {
                d->dragging = false;
                fire(d->onEndDrag);
            }
        }
    }
    if (in.keysDownThisFrame().empty() && in.keysUpThisFrame().empty()) return;
    for (const std::string& k : in.keysUpThisFrame()) {
        auto it = keys_.find(k);
        if (it == keys_.end()) continue;
        auto held = std::move(it->second);
        keys_.erase(it);
        // letGo is tested before keysOnlyLight, so a button that is only lit still has its count
        // lowered. A key has no position, so its release clicks without the hit test.
        for (auto& h : held)
            if (Button* b = h.get(); b && letGo(*b) && !b->keysOnlyLight) {
                fire(b->onRelease);
                click(*b);
            }
    }
    for (const std::string& k : in.keysDownThisFrame()) {
        // Every match is chosen before the first binding fires, so a button switched on by one of
        // these presses does not also take the same key press.
        std::vector<Button*> found;
        for (const Handle<Button>& h : buttons(rt))
            if (Button* b = h.get(); b && b->object().activeInWorld() && b->enabled() && b->interactable &&
                                     std::find(b->keys.begin(), b->keys.end(), k) != b->keys.end())
                found.push_back(b);
        for (Button* b : found) {
            keys_[k].push_back(b);
            if (b->pressCount++ == 0 && !b->keysOnlyLight) fire(b->onPress);
        }
    }
}

}  // namespace ll
