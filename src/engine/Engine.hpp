#pragma once
// Everything a game component usually needs from the runtime.
#include "engine/AudioSource.hpp"
#include "engine/Button.hpp"
#include "engine/Camera.hpp"
#include "engine/DragArea.hpp"
#include "engine/Image.hpp"
#include "engine/MeshRenderer.hpp"
#include "engine/Object.hpp"
#include "engine/Registry.hpp"
#include "engine/Runtime.hpp"
#include "engine/Text.hpp"
#include "engine/Text3D.hpp"
