#pragma once
// Everything a game component usually needs from the runtime.
#include "engine/core/Object.hpp"
#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/mesh/Camera.hpp"
#include "engine/mesh/MeshRenderer.hpp"
#include "engine/services/AudioSource.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/DragArea.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/Text3D.hpp"
