#pragma once

namespace ll {

class Object;
class Runtime;

// The driving side of a gameplay scene, so the scene layouts stay a list of parts.
//
//   add(): call once from the layout of "FreeMode", "Level1" and "MegaRampMode", after the scene's
//   camera, canvas and driving-controls panel exist (the panel the controller shows after the
//   countdown). Adds the input adapter, the camera components and the on-screen controls of every
//   vehicle kind; the controls and camera that fit the spawned vehicle are switched on when the
//   scene starts.
//
//   equip(): call for every vehicle template before it goes into VehicleManagerScript::Cars. Adds
//   the rider, dashboard and bike components to motorbikes and the wheel and propeller spinner to
//   the plane, and to every vehicle its sounds (a bus has its own engine voice).
struct DrivingRig {
    static void add(Runtime& rt, Object& camera, Object& controlsPanel, Object& canvas);
    static void equip(Runtime& rt, Object& vehicleTemplate, bool bus = false);
};

}  // namespace ll
