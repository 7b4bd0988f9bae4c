#pragma once
// The engine as the game sees it: scene objects and components, widgets, screens, time,
// scheduled calls, tweens, 2D trigger areas, sound, random numbers, preferences and the
// device's system calls. engine/ implements it (headless and SDL2 backends); game code
// includes only this header for all of that, one header per concept under platform/engine/.
//
// Coordinates: reference pixels of a 1080 x 1920 portrait canvas, origin at the centre,
// x to the right, y up. An object's position is its centre in its parent's space.

#include "platform/engine/animator.h"
#include "platform/engine/audio.h"
#include "platform/engine/back_key.h"
#include "platform/engine/clock.h"
#include "platform/engine/component.h"
#include "platform/engine/device.h"
#include "platform/engine/picture.h"
#include "platform/engine/preferences.h"
#include "platform/engine/random.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/screens.h"
#include "platform/engine/system.h"
#include "platform/engine/trigger_area.h"
#include "platform/engine/tween.h"
#include "platform/engine/values.h"
#include "platform/engine/widgets.h"
