// What the framework asks of the platform layer.
#pragma once
#include "platform/audio.h"
#include "platform/display.h"
#include "platform/entry.h"
#include "platform/fileio.h"
#include "platform/frame.h"
#include "platform/keys.h"
