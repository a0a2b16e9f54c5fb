/*
 * Replays the stored best run beside the current one. onFrame calls tryLoad until TimeTrialScript
 * has read its level; the one real attempt then either builds the model and sets shown, or leaves
 * the reason in why. After that onLateFrame calls place, which turns the trial's step count into a
 * pose from best_, so the replay has to stay loaded for as long as the ghost is shown.
 */
#include "game/trial/TrialGhost.hpp"

#include <algorithm>

#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/mesh/MeshRenderer.hpp"
#include "engine/services/Log.hpp"
#include "game/core/SaveKeys.hpp"
#include "game/trial/RecordStore.hpp"
#include "game/trial/TimeTrialScript.hpp"
#include "game/vehicles/VehicleBuilder.hpp"
#include "game/vehicles/VehicleCatalog.hpp"

namespace ll {

namespace {
// Pale and cool, so the ghost never reads as a second player's vehicle.
const glm::vec3 kTint{0.65f, 0.85f, 1.0f};

// Walks the whole subtree. The tint takes 45 percent, so a white part becomes about (0.84, 0.93,
// 1.0), and the part's own alpha is replaced.
void makeSeeThrough(Object& o) {
    for (const auto& c : o.components())
        if (auto* mr = dynamic_cast<MeshRenderer*>(c.get())) {
            mr->color = glm::vec4(glm::mix(glm::vec3(mr->color), kTint, 0.45f), TrialGhost::kAlpha);
            mr->castShadows = false;
            mr->edges = false;
            mr->glow = 0;
        }
    for (const auto& child : o.children()) makeSeeThrough(*child);
}
}  // namespace

bool TrialGhost::wanted(Runtime& rt) {
    return readSaved(rt.prefs(), keys::Ghost) != 0;
}

void TrialGhost::onFrame() {
    if (!tried_) tryLoad();
}

void TrialGhost::onLateFrame() {
    if (shown) place();
}

void TrialGhost::tryLoad() {
    TimeTrialScript* trial = TimeTrialScript::instance.get();
    // Returning before tried_ is set means the next frame asks again; mode, level and checksum are
    // not known until the level is read.
    if (!trial || !trial->levelKnown()) return;
    // Set ahead of the checks, so a refusal below is final and a bad file is not read and logged
    // again on later frames.
    tried_ = true;
    Runtime& rt = runtime();
    const RecordStore& records = rt.service<RecordStore>();
    const TrialRecord* record = records.best(trial->mode, trial->level, trial->vehicle);
    if (!wanted(rt)) {
        why = "switched off";
        return;
    }
    if (!record || records.replayFolder().empty()) {
        why = "no best run";
        return;
    }
    const auto file =
        records.replayFolder() / TimeTrialScript::bestFileName(trial->mode, trial->level, trial->vehicle);
    std::string err;
    const Replay::Read read = Replay::load(file, best_, err);
    if (read != Replay::Read::Ok) {
        why = err;
        // A best without its file is no fault (it may predate replays); a damaged one is.
        if (read != Replay::Read::NotAReplay || std::filesystem::exists(file))
            rt.log().error("TrialGhost: " + file.string() + ": " + err + "; this run has no ghost");
        return;
    }
    // The file can lag behind the record: Finished submits the record before it saves the replay,
    // so a failed save can leave an older run here with another time. The checksum rejects a run
    // driven on a different track or vehicle data.
    if (best_.mode != trial->mode || best_.level != trial->level || best_.vehicle != trial->vehicle ||
        best_.contentChecksum != trial->contentChecksum() ||
        best_.millis != static_cast<uint32_t>(record->millis)) {
        why = "the saved run is not the best of this track";
        rt.log().info("TrialGhost: " + file.string() + " is not the best of this track; no ghost");
        return;
    }
    if (best_.poses.empty()) {
        why = "the saved run has no poses";
        return;
    }
    std::vector<VehicleSpec> specs;
    if (!VehicleCatalog::load(rt.contentDir / "vehicles.json", specs, err) ||
        static_cast<size_t>(trial->vehicle) >= specs.size() || trial->vehicle < 0) {
        why = "no model of vehicle " + std::to_string(trial->vehicle);
        return;
    }
    const VehicleSpec& spec = specs[static_cast<size_t>(trial->vehicle)];
    Object& root = rt.createObject("Ghost");
    Object& drawn = VehicleBuilder::buildModel(rt, spec, root);
    // The offset sits on the child, so place can give the root the recorded pose unchanged.
    drawn.setLocalPosition({0.0f, -VehicleBuilder::modelLift(spec), 0.0f});
    makeSeeThrough(root);
    model = &root;
    ghostMillis = static_cast<int>(best_.millis);
    shown = true;
    why.clear();
    // Placed at once, so the new model does not wait for the next late frame to reach the start.
    place();
}

void TrialGhost::place() {
    Object* m = model.get();
    TimeTrialScript* trial = TimeTrialScript::instance.get();
    if (!m || !trial) return;
    // Drawn as the vehicle is: between the last two steps, by how far the next one is due. Before
    // the clock runs, at the start.
    const double due = std::clamp(runtime().physicsBacklog() / GameTime::kPhysicsStep, 0.0, 1.0);
    // With 10 steps counted and half a step due this gives 9.5, which lies between pose 4 (step 8)
    // and pose 5 (step 10). The clamp keeps a longer backlog from pushing the ghost past the
    // trial's own count.
    const double step = trial->steps > 0 ? trial->steps - 1 + due : 0.0;
    Replay::Pose p;
    if (!best_.poseAt(step, p)) return;
    m->setPosition(p.position);
    m->setRotation(p.rotation);
}

}  // namespace ll

LL_REFLECT(TrialGhost) {
    r.field("shown", &TrialGhost::shown);
    r.field("ghostMillis", &TrialGhost::ghostMillis);
    r.field("why", &TrialGhost::why);
    r.field("model", &TrialGhost::model);
}
